// What the tests share: a scratch directory, a platform on the in-memory
// console at a fixed date, and file helpers.
#ifndef STATWARDEN_TESTS_TEST_SUPPORT_H_
#define STATWARDEN_TESTS_TEST_SUPPORT_H_

#include <signal.h>
#include <sys/resource.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/memory_console.h"
#include "platform/platform.h"

namespace warden {

// A fresh directory under $TMPDIR, removed with everything in it.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const std::string& path() const { return path_; }  // ends with "/"
  std::string operator/(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);
// The names in a directory, in byte order, without "." and "..".
std::vector<std::string> Entries(const std::string& dir);
void MakeDir(const std::string& path);

// Every entry under a directory, by its path below it: kind, bytes, inode
// and modification time, so that a file rewritten with the same bytes or
// replaced by rename shows too.
using TreeState = std::map<std::string, std::string>;
TreeState ReadTree(const std::string& dir);
// The entries that differ, one a line ("new NAME", "gone NAME", "changed
// NAME"); empty when nothing did.
std::string TreeChanges(const TreeState& before, const TreeState& after);

// Tuesday 22 December 2026, 14:05:09.
DateTime TestDate();

// A program's world at TestDate(): files (on the host's file system or on
// the one given), a console of the test's choice (the in-memory one, or one
// built on it that records or watches what it is shown), and an executable
// that lives in dir (its exe_path is dir + exe_name).
template <class ConsoleType>
struct BasicTestPlatform {
  explicit BasicTestPlatform(const std::string& dir, const std::string& exe_name = "statwrd",
                             FileSystem& fs = HostFileSystem())
      : files(fs), clock(TestDate()), platform(files, console, clock, dir + exe_name) {}
  Files files;
  ConsoleType console;
  FixedClock clock;
  Platform platform;
};
using TestPlatform = BasicTestPlatform<MemoryConsole>;

// The text of each line the console received, colour codes gone.
std::string ConsoleText(const MemoryConsole& console);

// Writes past max_bytes fail (EFBIG) for its lifetime, as on a full disk,
// for root too, whom permission bits do not stop.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t max_bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    old_handler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = max_bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  sighandler_t old_handler_;
};

// Runs a command with sh; returns its exit status; output into *out.
int RunCommand(const std::string& command, std::string* out = nullptr);

// A built program as a shell command: its path, after the emulator that a
// cross build runs the target's programs in (nothing on a native build).
std::string Emulated(const std::string& program);
// Replaces the process with the built program, through the emulator; exit
// 127 when that fails.
[[noreturn]] void ExecProgram(const std::string& program);

}  // namespace warden

#endif
