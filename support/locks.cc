#include "support/locks.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "host/process_info.h"
#include "platform/platform.h"

namespace warden {

std::string LockFileName(std::string_view name) {
  std::string lock(name);
  if (!lock.empty()) lock.back() = 'X';
  return lock;
}

bool FileExists(Platform& p, std::string_view name) { return p.files.FileExists(name); }

namespace {

// name's lock name, made in *buffer: each caller below keeps its own
// buffer from call to call (none of them is reentered), so taking and
// letting go of a lock builds no string once the run has taken one.
const std::string& LockNameIn(std::string* buffer, std::string_view name) {
  buffer->assign(name);
  if (!buffer->empty()) buffer->back() = 'X';
  return *buffer;
}

// The data files that must be there are DOS files, named in upper case.
std::string ShownMissing(Platform& p, std::string_view name, bool directory) {
  std::string host = p.files.HostName(name);
  size_t base = host.find_last_of("/\\") + 1;
  if (!directory) host.replace(base, std::string::npos, UpperName(host.substr(base)));
  return host;
}

// What found says is in a data file's place, not a file: nothing or a
// directory.
void ReportMissing(Platform& p, std::string_view name, Files::Found found, bool write_error_log,
                   std::string_view what_to_do) {
  bool directory = found == Files::Found::kDirectory;
  p.WriteGlyphs(name);
  p.WriteLn(" does not exist!");
  std::string shown = ShownMissing(p, name, directory);
  std::string then = what_to_do.empty() ? "" : ": " + std::string(what_to_do);
  if (directory) p.ErrorLine(shown + " is a directory, not a file" + then);
  else p.ErrorLine("no file " + shown + then);
  if (!write_error_log) p.Stop();
  std::string line(name);
  line += " Did Not Exist!\r\n";
  // error.log is replaced by rename, so a symlink planted in its place is
  // replaced too instead of being written through. Tested: a failure, or a
  // code pending from before, is a run-time error.
  p.files.ReplaceFile("error.log", line);
  p.Stop();
}

}  // namespace

namespace {

// How old a lock file is, as its takeover line says it.
std::string AgeText(int64_t ns) {
  if (ns < 0) return "dated " + AgeText(-ns) + " in the future";
  int64_t tenths = ns / 100000000;
  if (tenths < 600) return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
  int64_t s = ns / 1000000000;
  if (s < 3600) return std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s";
  if (s < 86400) return std::to_string(s / 3600) + " h " + std::to_string(s % 3600 / 60) + " min";
  return std::to_string(s / 86400) + " days " + std::to_string(s % 86400 / 3600) + " h";
}

// The stale lock file is deleted; when that worked, one line on standard
// error at the end of the run tells of it, so that a run slowed by
// takeovers says why. When it could not be deleted (another user's lock
// in a sticky directory), *refused says why, for the line the wait ends
// with.
void TakeOver(Platform& p, const std::string& lock, std::string* refused) {
  FileInfo info;
  bool found = p.files.Look(lock, &info) == Files::Found::kFile;
  std::string shown = p.files.HostName(lock);
  int before = p.files.pending();
  p.files.DeleteIfPresent(lock);
  if (p.files.pending() != before) {
    const Files::Failure& failure = p.files.last_failure();
    *refused = failure.err ? std::string(strerror(failure.err))
                           : "DOS error " + std::to_string(failure.code);
    return;
  }
  refused->clear();
  if (!found) return;
  p.ErrorLine("took over the lock file " + shown + " as stale: it was " +
              AgeText(p.clock.NowNs() - info.modified_ns) +
              " old and no program of ours held it (left by a program that ended without "
              "removing it, or held past the game's 0.45 s)");
}

// Who holds a lock of ours, for the line that says whom we wait for.
std::string HolderText(long pid) {
  if (pid <= 0) return "another program of ours";
  ProcessInfo info;
  DescribeProcess(pid, &info);
  return (info.name.empty() ? std::string("a program") : info.name) + " (pid " +
         std::to_string(pid) + ")";
}

// One poll of the wait for a lock that no program of ours holds: the
// forced deletion at the ninth wait, the bounded wait after it. seen is
// what the look before this wait found at the lock's name.
void WaitOnce(Platform& p, std::string_view name, const std::string& lock,
              const LockFiles::Look& seen, int& counter, std::string* refused) {
  p.clock.SleepMs(kLockPollMs);
  p.PollBreak();  // a sysop's Ctrl-C must not wait out another's lock
  ++counter;
  if (counter == kStaleLockPoll) {
    // Looked at again right before the delete: a program of ours that
    // made the lock since the last look holds its OS lock by now (it
    // takes it microseconds after the create), and a file that came
    // since then gets this poll's wait before it can be taken over.
    LockFiles::Look now = p.files.LookAtLock(lock);
    if (now.ours) {
      counter = 1;
    } else if (now.there && !now.SameFile(seen)) {
      --counter;
    } else {
      TakeOver(p, lock, refused);
    }
  } else if (counter > kStaleLockPoll + kLockPollsAfterTakeover) {
    // A lock we could not delete left its code pending; that must not
    // turn the message that says why we stop into a run-time error.
    p.files.IoResult();
    p.WriteGlyphs(name);
    p.WriteLn(" is locked by another program!");
    if (!refused->empty())
      p.ErrorLine(p.files.HostName(name) + " is locked: its lock file " + p.files.HostName(lock) +
                  " could not be removed as stale (" + *refused +
                  "); have its owner or root delete it if no program holds it");
    else
      p.ErrorLine(p.files.HostName(name) + " is locked: its lock file " + p.files.HostName(lock) +
                  " came back for ten seconds after it was removed as stale; end the program "
                  "that makes it, or delete the lock file if none runs");
    p.Stop();
  }
}

}  // namespace

void LockFile(Platform& p, std::string_view name, bool must_exist, std::string_view what_to_do) {
  if (must_exist) {
    Files::Found found = p.files.Look(name);
    if (found != Files::Found::kFile) ReportMissing(p, name, found, true, what_to_do);
  }
  static thread_local std::string buffer;
  const std::string& lock = LockNameIn(&buffer, name);
  int counter = 1;
  int polls = 0;
  bool told = false;
  std::string refused;  // why the stale lock could not be deleted, if it could not
  while (true) {
    // The create tests for the lock and makes it in one step. A failure
    // leaves its code pending for the caller's next tested operation.
    int before = p.files.pending();
    if (p.files.CreateLock(lock) || p.files.pending() != before) return;
    // There (or made meanwhile, or there but could not be seen): a wait,
    // so the bound holds and we never spin.
    LockFiles::Look look = p.files.LookAtLock(lock);
    if (look.ours) {
      // A live program of ours holds it: never stale, waited for however
      // long it takes, and after a second it is said whom we wait for.
      // The stale count starts again for whatever is there after it.
      counter = 1;
      if (!told && polls >= kLockNoticePolls) {
        p.Notice("waiting for " + p.files.HostName(lock) + ", the lock that " +
                 HolderText(look.holder) + " holds; Ctrl-C ends the wait");
        told = true;
      }
      p.clock.SleepMs(kLockPollMs);
      p.PollBreak();
    } else {
      WaitOnce(p, name, lock, look, counter, &refused);
    }
    ++polls;
  }
}

void UnlockFile(Platform& p, std::string_view name) {
  static thread_local std::string buffer;
  p.files.RemoveLock(LockNameIn(&buffer, name));
}

bool RetakeIfShared(Platform& p, std::string_view name) {
  static thread_local std::string buffer;
  if (!p.files.LockShared(LockNameIn(&buffer, name))) return false;
  // The other program believes it holds the lock and deletes it when it is
  // done: waited for as any lock that is there.
  LockFile(p, name, false);
  return true;
}

void RequireFile(Platform& p, std::string_view name, std::string_view what_to_do) {
  RequireFound(p, name, p.files.Look(name), what_to_do);
}

void RequireFound(Platform& p, std::string_view name, Files::Found found,
                  std::string_view what_to_do) {
  if (found != Files::Found::kFile) ReportMissing(p, name, found, false, what_to_do);
}

}  // namespace warden
