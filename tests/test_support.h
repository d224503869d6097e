// What the tests share: a scratch directory, a platform on the in-memory
// console at a fixed date, and file helpers.
#ifndef STATWARDEN_TESTS_TEST_SUPPORT_H_
#define STATWARDEN_TESTS_TEST_SUPPORT_H_

#include <signal.h>
#include <sys/resource.h>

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

// Tuesday 22 December 2026, 14:05:09.
DateTime TestDate();

// A platform whose program lives in dir (its exe_path is dir + name), on
// the host's file system or on the one given.
struct TestPlatform {
  explicit TestPlatform(const std::string& dir, const std::string& exe_name = "statwrd",
                        FileSystem& fs = HostFileSystem());
  Files files;
  MemoryConsole console;
  FixedClock clock;
  Platform platform;
};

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

}  // namespace warden

#endif
