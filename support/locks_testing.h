// For the tests of lock files: a clock that counts its waits at their full
// length but sleeps a tenth of them, a platform on it, a scratch directory
// as the current one (error.log is written there), and another program
// holding a lock.
#ifndef STATWARDEN_SUPPORT_LOCKS_TESTING_H_
#define STATWARDEN_SUPPORT_LOCKS_TESTING_H_

#include <chrono>
#include <functional>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "files/files.h"
#include "host/clock.h"
#include "platform/platform.h"
#include "tests/memory_console.h"
#include "tests/test_support.h"

namespace warden {

// Counts each wait at its full length but sleeps a tenth of it, so that
// the ten-second bound costs one second of the test run. Other processes
// still get real time to act between polls. after_sleep, when set, acts
// after each wait: another program's move at a chosen poll.
class QuickClock : public Clock {
 public:
  DateTime Now() override { return TestDate(); }
  int64_t NowNs() override { return host_.NowNs(); }
  void SleepMs(int ms) override {
    ++sleeps;
    waited_ms += ms;
    std::this_thread::sleep_for(std::chrono::microseconds(ms * 100));
    if (after_sleep) after_sleep(sleeps);
  }
  int sleeps = 0;
  long waited_ms = 0;
  std::function<void(int sleeps)> after_sleep;

 private:
  SystemClock host_;
};

struct QuickPlatform {
  explicit QuickPlatform(const std::string& dir)
      : files(TestFileSystem(), clock), platform(files, console, clock, dir + "statwrd") {}
  QuickClock clock;
  Files files;
  MemoryConsole console;
  Platform platform;
};

// error.log goes to the current directory: each test that can write it
// runs inside its scratch directory.
class InDirectory {
 public:
  explicit InDirectory(const std::string& dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~InDirectory() { std::filesystem::current_path(old_); }

 private:
  std::filesystem::path old_;
};

// Another program, in a process of its own (on Windows a thread
// of this one: the lock is a file all the same): it makes the lock file and
// holds it, or with keep_remaking makes it again as fast as it can
// whenever it is gone. The game takes no OS lock; as_ours, the holder is a
// program of ours named ward-cfg: it holds an OS lock on the file it made,
// as ours do (POSIX only), until LetGo removes the file and ends it, or
// Die ends it and leaves the file.
class LockHolder {
 public:
  LockHolder(const std::string& lock, bool keep_remaking, bool as_ours = false);
  ~LockHolder();
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
  long pid() const;
  void LetGo();
  void Die();

 private:
  struct Host;
  std::unique_ptr<Host> host_;
};

class LocksTest : public ::testing::Test {
 protected:
  ScratchDir dir;
  std::string data = dir / "PLAYER.DAT";
  std::string lock = dir / "PLAYER.DAX";
};

}  // namespace warden

#endif
