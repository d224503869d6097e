// statwrd --rotate-log: STATWRD.LOG becomes STATWRD.LOG.1, each older one
// moving up by one (.1 to .2, ..., .7 to .8; the .8 before is gone), all
// by rename in the log's directory, held from the start. It takes the
// log's lock as a run does, so it waits for a run that is writing the log
// and no run writes while it renames; it makes no new log (the next run
// does) and compresses nothing. A run that does write during a rename
// (one that took the lock as stale) finishes its block through the
// descriptor it holds, in the renamed file: nothing is lost either way.
#ifndef STATWARDEN_CHECKER_LOG_ROTATION_H_
#define STATWARDEN_CHECKER_LOG_ROTATION_H_

namespace warden {

class Platform;

// How many rotated logs are kept: STATWRD.LOG.1 to STATWRD.LOG.8.
constexpr int kRotatedLogsKept = 8;

// Returns the exit code: 0 when rotated or when there is no log to
// rotate, 1 when the settings keep no log (off, or no directory given).
int RunRotateLog(Platform& p);

}  // namespace warden

#endif
