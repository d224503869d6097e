#include "support/locks.h"

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace warden {

std::string LockFileName(std::string_view name) {
  std::string lock(name);
  if (!lock.empty()) lock.back() = 'X';
  return lock;
}

bool FileExists(Platform& p, std::string_view name) { return p.files.FileExists(name); }

namespace {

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
// takeovers says why.
void TakeOver(Platform& p, const std::string& lock) {
  FileInfo info;
  bool found = p.files.Look(lock, &info) == Files::Found::kFile;
  std::string shown = p.files.HostName(lock);
  int before = p.files.pending();
  p.files.DeleteIfPresent(lock);
  if (!found || p.files.pending() != before) return;
  p.ErrorLine("took over the lock file " + shown + " as stale: it was " +
              AgeText(p.clock.NowNs() - info.modified_ns) +
              " old and no program of ours held it (left by a program that ended without "
              "removing it, or held past the game's 0.45 s)");
}

// One poll of the wait for a lock: the forced deletion at the ninth wait,
// the bounded wait after it.
void WaitOnce(Platform& p, std::string_view name, const std::string& lock, int& counter) {
  p.clock.SleepMs(kLockPollMs);
  p.PollBreak();  // a sysop's Ctrl-C must not wait out another's lock
  ++counter;
  if (counter == kStaleLockPoll) {
    TakeOver(p, lock);
  } else if (counter > kStaleLockPoll + kLockPollsAfterTakeover) {
    // A lock we could not delete left its code pending; that must not
    // turn the message that says why we stop into a run-time error.
    p.files.IoResult();
    p.WriteGlyphs(name);
    p.WriteLn(" is locked by another program!");
    p.ErrorLine(p.files.HostName(name) + " is locked: its lock file " + p.files.HostName(lock) +
                " came back for ten seconds after it was removed as stale; end the program that "
                "makes it, or delete the lock file if none runs");
    p.Stop();
  }
}

}  // namespace

void LockFile(Platform& p, std::string_view name, bool must_exist, std::string_view what_to_do) {
  if (must_exist) {
    Files::Found found = p.files.Look(name);
    if (found != Files::Found::kFile) ReportMissing(p, name, found, true, what_to_do);
  }
  std::string lock = LockFileName(name);
  int counter = 1;
  while (true) {
    // The create tests for the lock and makes it in one step. A failure
    // leaves its code pending for the caller's next tested operation.
    int before = p.files.pending();
    if (p.files.CreateLock(lock) || p.files.pending() != before) return;
    // There (or made meanwhile, or there but could not be seen): a wait,
    // so the bound holds and we never spin.
    WaitOnce(p, name, lock, counter);
  }
}

void UnlockFile(Platform& p, std::string_view name) {
  p.files.RemoveLock(LockFileName(name));
}

bool RetakeIfShared(Platform& p, std::string_view name) {
  if (!p.files.LockShared(LockFileName(name))) return false;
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
