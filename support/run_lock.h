// One statwrd at a time per installation: a run, a dry run and an undo
// first take an exclusive OS lock on STATWRD.RUN in the installation
// directory (Files::TakeOwnLock), held till the program ends; the system
// lets it go however the program ends. Two runs at once (the timer and a
// cron line at the same minute, an undo beside a run) would otherwise both
// correct, mail and log the same players. The lock file holds nothing and
// no DOS program knows it.
#ifndef STATWARDEN_SUPPORT_RUN_LOCK_H_
#define STATWARDEN_SUPPORT_RUN_LOCK_H_

#include "files/owned_handle.h"

namespace warden {

class Platform;

// The run lock's file, in the installation directory.
constexpr const char* kRunLockName = "STATWRD.RUN";

// Takes the run lock into *held. Held by another statwrd: without wait,
// "another statwrd (pid N, started HH:MM:SS) is at work in this
// installation; nothing done" on standard error and the program stops
// (exit 1) having touched nothing else; with wait, it polls until the
// other ends, saying after a second once whom it waits for (Ctrl-C ends
// the wait). Where the host gives no such lock, one line says that runs
// are not kept apart and the run goes on. A run lock that cannot be
// opened (a directory, a symlink in its place) stops the program with the
// failure's line.
void TakeRunLock(Platform& p, bool wait, OwnedHandle* held);

}  // namespace warden

#endif
