// Lock files: a program that uses a file it shares with the game or with
// another copy of itself first creates an empty file named like the data
// file with its last character replaced by "X" (PLAYER.DAT is locked by
// PLAYER.DAX), and deletes it when done. For the game nothing but presence
// counts: a lock that stays longer than nine polls of 50 ms is taken to be
// stale. Our own programs also hold an OS lock on the lock files they make
// (lock_file.h), which dies with the program: a lock file held so is never
// stale, and is waited for as long as it takes.
#ifndef STATWARDEN_SUPPORT_LOCKS_H_
#define STATWARDEN_SUPPORT_LOCKS_H_

#include <string>
#include <string_view>

#include "files/files.h"

namespace warden {

class Platform;

constexpr int kLockPollMs = 50;
// The poll at which a lock still there is deleted as stale.
constexpr int kStaleLockPoll = 10;
// Polls after the forced deletion before we give up (about 10 seconds).
constexpr int kLockPollsAfterTakeover = 200;
// Polls of a wait (about a second) after which whom we wait for is said,
// once, when a program of ours holds the lock.
constexpr int kLockNoticePolls = 20;

std::string LockFileName(std::string_view name);

// Returns holding the lock of the named data file. With must_exist, a
// missing data file is reported on the console and in error.log, and on
// standard error with its path and what_to_do, and the program stops. A
// lock that a live program of ours holds (its OS lock) is waited for
// however long it takes, with a line after a second that names the lock,
// the program and its pid (Platform::Notice); Ctrl-C ends the wait. A lock
// that no program of ours holds is deleted as stale at the tenth poll,
// once two looks 50 ms apart found the same file there unheld; a lock
// that another program keeps re-creating for about ten seconds after the
// stale takeover stops the program, and the data file is left alone.
void LockFile(Platform& p, std::string_view name, bool must_exist,
              std::string_view what_to_do = {});
void UnlockFile(Platform& p, std::string_view name);
// Before each write under the lock of name: when another program took the
// lock too (a DOS program under DOSBox whose create-new landed on ours,
// or one that deleted ours), waits for it to let go and takes the lock
// again, and returns true: what was read under the lock must be read
// afresh before it is written. False while the lock is ours alone.
bool RetakeIfShared(Platform& p, std::string_view name);

// The presence test of LockFile with must_exist, without a lock, for a run
// that leaves no trace: a missing file gets the same console message (but
// no error.log) and stops the program.
void RequireFile(Platform& p, std::string_view name, std::string_view what_to_do = {});
// The same with the look at the name made already (Files::Look), for a
// caller that needs its answer too.
void RequireFound(Platform& p, std::string_view name, Files::Found found,
                  std::string_view what_to_do = {});

bool FileExists(Platform& p, std::string_view name);

}  // namespace warden

#endif
