// statwrd --history [NAME]: the players STATWRD.LOG shows cut, repeat
// offenders first, or every night of one player; as a table or, with
// --json, as one JSON object. It only reads: the settings without their
// lock, the log under its lock for the read alone.
#ifndef STATWARDEN_CHECKER_HISTORY_RUN_H_
#define STATWARDEN_CHECKER_HISTORY_RUN_H_

#include <string>

namespace warden {

class KeptConsole;
class Platform;

// Returns the exit code. With report_to (the console p writes to, kept
// from the user) the answer is JSON on report_to's real console.
int RunHistory(Platform& p, const std::string& name, KeptConsole* report_to = nullptr);

}  // namespace warden

#endif
