#include "support/run_lock.h"

#include <cstdio>
#include <string>

#include "host/process_info.h"
#include "platform/platform.h"
#include "support/locks.h"

namespace warden {

namespace {

// "another statwrd (pid 4242, started 03:00:01)", as much as can be told:
// Windows tells no holder, and a holder on another machine of a network
// file system has no pid here.
std::string OtherRun(long pid) {
  std::string text = "another statwrd";
  if (pid <= 0) return text;
  text += " (pid " + std::to_string(pid);
  ProcessInfo info;
  if (DescribeProcess(pid, &info) && info.start_known) {
    char started[16];
    snprintf(started, sizeof started, "%02d:%02d:%02d", info.start.hour % 100,
             info.start.minute % 100, info.start.second % 100);
    text += std::string(", started ") + started;
  }
  return text + ")";
}

// Tries of the lock that find it held but no holder: the holder may have
// ended in between, and then the next try takes it.
constexpr int kHolderTries = 3;

}  // namespace

void TakeRunLock(Platform& p, bool wait, OwnedHandle* held) {
  std::string name = p.program_dir() + kRunLockName;
  int polls = 0;
  int tries_without_holder = 0;
  bool told = false;
  while (true) {
    long holder = 0;
    std::string reason;
    Files::OwnLock got = p.files.TakeOwnLock(name, held, &holder, &reason);
    if (got == Files::OwnLock::kTaken) return;
    if (got == Files::OwnLock::kFailed) {
      p.files.IoResult();
      p.ReportFailure("remove what is there; statwrd makes its run lock itself");
      p.Stop();
    }
    if (got == Files::OwnLock::kNoLock) {
      p.ErrorLine("no lock on " + p.files.HostName(name) + " (" + reason +
                  "): two runs at once in this installation are not kept apart");
      return;
    }
    if (holder <= 0 && ++tries_without_holder < kHolderTries) continue;
    if (!wait) {
      p.ErrorLine(OtherRun(holder) + " is at work in this installation; nothing done");
      p.Stop();
    }
    if (!told && polls >= kLockNoticePolls) {
      p.Notice("waiting for " + OtherRun(holder) +
               ", at work in this installation; Ctrl-C ends "
               "the wait");
      told = true;
    }
    p.clock.SleepMs(kLockPollMs);
    p.PollBreak();
    ++polls;
  }
}

}  // namespace warden
