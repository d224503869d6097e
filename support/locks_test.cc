// Lock files between processes: taken at once when free, taken over after
// nine waits when stale, given up after about ten seconds when another
// program keeps holding it; the missing-file report with error.log; and
// never a write through a symlink planted in a lock's or error.log's place.
#include "support/locks.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/halt.h"
#include "tests/test_support.h"

namespace warden {
namespace {


// Counts each wait at its full length but sleeps a tenth of it, so that
// the ten-second bound costs one second of the test run. Other processes
// still get real time to act between polls.
class QuickClock : public Clock {
 public:
  DateTime Now() override { return TestDate(); }
  void SleepMs(int ms) override {
    ++sleeps;
    waited_ms += ms;
    usleep(ms * 100);
  }
  int sleeps = 0;
  long waited_ms = 0;
};

struct QuickPlatform {
  explicit QuickPlatform(const std::string& dir) : platform(files, console, clock, dir + "statwrd") {}
  Files files;
  MemoryConsole console;
  QuickClock clock;
  Platform platform;
};

// error.log goes to the current directory: each test that can write it
// runs inside its scratch directory.
class InDirectory {
 public:
  explicit InDirectory(const std::string& dir) {
    if (getcwd(old_, sizeof old_) == nullptr) old_[0] = '\0';
    EXPECT_EQ(chdir(dir.c_str()), 0);
  }
  ~InDirectory() { EXPECT_EQ(chdir(old_), 0); }

 private:
  char old_[4096];
};

// Another program, in a process of its own: it makes the lock file and
// holds it, or with keep_remaking makes it again as fast as it can
// whenever it is gone.
class LockHolder {
 public:
  LockHolder(const std::string& lock, bool keep_remaking) {
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      int fd = open(lock.c_str(), O_WRONLY | O_CREAT, 0666);
      if (fd >= 0) close(fd);
      if (write(ready[1], "r", 1) != 1) _exit(1);
      while (true) {
        if (!keep_remaking) {
          pause();
          continue;
        }
        fd = open(lock.c_str(), O_WRONLY | O_CREAT, 0666);
        if (fd >= 0) close(fd);
      }
    }
    close(ready[1]);
    char c;
    EXPECT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
  }
  ~LockHolder() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_;
};

TEST(LockFileName, TheLastCharacterBecomesX) {
  struct Case {
    const char* name;
    const char* lock;
  } cases[] = {
      {"C:\\LORD\\PLAYER.DAT", "C:\\LORD\\PLAYER.DAX"},
      {"/srv/lord/player.dat", "/srv/lord/player.daX"},
      {"mail12.dat", "mail12.daX"},
      {"STATWRD.LOG", "STATWRD.LOX"},
      {"A", "X"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(LockFileName(c.name), c.lock) << c.name;
}

class LocksTest : public ::testing::Test {
 protected:
  ScratchDir dir;
  std::string data = dir / "PLAYER.DAT";
  std::string lock = dir / "PLAYER.DAX";
};

TEST_F(LocksTest, AFreeLockIsTakenWithoutWaiting) {
  struct Case {
    bool must_exist;
    bool data_there;
  } cases[] = {{false, false}, {false, true}, {true, true}};
  for (const Case& c : cases) {
    unlink(data.c_str());
    if (c.data_there) WriteFile(data, "players");
    TestPlatform t(dir.path());
    EXPECT_EQ(t.platform.Run([&] {
      LockFile(t.platform, data, c.must_exist);
      EXPECT_EQ(t.clock.sleeps(), 0);
      EXPECT_TRUE(Exists(lock));
      EXPECT_EQ(ReadFile(lock), "");
      EXPECT_EQ(Exists(data), c.data_there);
      UnlockFile(t.platform, data);
      EXPECT_FALSE(Exists(lock));
    }),
              0);
    EXPECT_EQ(t.files.pending(), 0);
  }
}

TEST_F(LocksTest, AStaleLockGoesAfterNineWaits) {
  // Left behind by a program that ended without unlocking, in the spelling
  // of some other program.
  for (const char* left : {"PLAYER.DAX", "player.dax"}) {
    WriteFile(dir / left, "stale");
    TestPlatform t(dir.path());
    LockFile(t.platform, data, false);
    EXPECT_EQ(t.clock.sleeps(), 9) << left;
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"PLAYER.DAX"}) << left;
    EXPECT_EQ(ReadFile(lock), "") << left;
    UnlockFile(t.platform, data);
    EXPECT_FALSE(Exists(lock));
  }
}

TEST_F(LocksTest, AnotherProcessHoldingTheLockLosesItAfterNineWaits) {
  WriteFile(data, "players");
  LockHolder other(lock, false);
  TestPlatform t(dir.path());
  LockFile(t.platform, data, true);
  EXPECT_EQ(t.clock.sleeps(), 9);
  // The lock there now is ours: our unlock removes it.
  UnlockFile(t.platform, data);
  EXPECT_FALSE(Exists(lock));
  EXPECT_EQ(ReadFile(data), "players");
}

TEST_F(LocksTest, ALockRemadeByAnotherProcessIsWaitedForAboutTenSeconds) {
  WriteFile(data, "players");
  // Whether the other process makes its lock again before we make ours,
  // in the moment after the forced deletion, is a race; we try until it
  // wins one, and check the outcome of every try.
  bool waited_out = false;
  for (int attempt = 0; attempt < 30 && !waited_out; ++attempt) {
    QuickPlatform q(dir.path());
    int code;
    {
      LockHolder other(lock, true);
      code = q.platform.Run([&] { LockFile(q.platform, data, false); });
    }
    if (code == 0) {
      EXPECT_EQ(q.clock.sleeps, 9);  // we took the lock over
      EXPECT_EQ(ConsoleText(q.console), "");
    } else {
      waited_out = true;
      EXPECT_EQ(code, 1);
      EXPECT_GE(q.clock.waited_ms, 9500);
      EXPECT_LE(q.clock.waited_ms, 11000);
      EXPECT_EQ(ConsoleText(q.console), data + " is locked by another program!\n");
      EXPECT_EQ(q.console.reported(), "");
    }
    EXPECT_EQ(ReadFile(data), "players");
    unlink(lock.c_str());
  }
  EXPECT_TRUE(waited_out) << "the other process never won the race";
}

// Runs body with a lock in dir that this process cannot delete: as root,
// in a sticky directory with our effective user changed; otherwise in a
// directory without write permission.
class Undeletable {
 public:
  explicit Undeletable(const std::string& dir) : dir_(dir) {
    chmod(dir_.c_str(), geteuid() == 0 ? 01777 : 0555);
    if (geteuid() == 0) {
      // The scratch directory's parent must let the other user in.
      EXPECT_EQ(seteuid(65534), 0);
      as_other_ = true;
    }
  }
  ~Undeletable() {
    if (as_other_) {
      EXPECT_EQ(seteuid(0), 0);
    }
    chmod(dir_.c_str(), 0700);
  }

 private:
  std::string dir_;
  bool as_other_ = false;
};

TEST_F(LocksTest, ALockThatCannotBeRemovedIsWaitedForAboutTenSeconds) {
  WriteFile(data, "players");
  WriteFile(lock, "");
  QuickPlatform q(dir.path());
  int code;
  {
    Undeletable keep(dir.path());
    code = q.platform.Run([&] { LockFile(q.platform, data, true); });
  }
  EXPECT_EQ(code, 1) << q.console.reported();
  EXPECT_GE(q.clock.waited_ms, 9500);
  EXPECT_LE(q.clock.waited_ms, 11000);
  EXPECT_EQ(ConsoleText(q.console), data + " is locked by another program!\n");
  EXPECT_EQ(q.console.reported(), "");
  EXPECT_EQ(ReadFile(data), "players");
  EXPECT_TRUE(Exists(lock));
}

TEST_F(LocksTest, AMissingRequiredFileIsReportedInErrorLog) {
  MakeDir(dir / "Dir.Dat");
  struct Case {
    std::string name;
    bool exists;  // FileExists: a directory is something
  } cases[] = {
      {dir / "player.dat", false},
      {dir / "nodir\\PLAYER.DAT", false},
      {"C:\\LORD\\PLAYER.DAT", false},
      // A directory does not satisfy a required file.
      {dir / "DIR.DAT", true},
  };
  ScratchDir here;
  InDirectory in(here.path());
  for (const Case& c : cases) {
    WriteFile(here / "error.log", "an older report\r\nof two lines\r\n");
    TestPlatform t(dir.path());
    EXPECT_EQ(t.platform.Run([&] { LockFile(t.platform, c.name, true); }), 1) << c.name;
    EXPECT_EQ(ConsoleText(t.console), c.name + " does not exist!\n");
    EXPECT_EQ(t.console.reported(), "");
    EXPECT_EQ(ReadFile(here / "error.log"), c.name + " Did Not Exist!\r\n");
    EXPECT_EQ(FileExists(t.platform, c.name), c.exists) << c.name;
  }
  // No lock was made.
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"Dir.Dat"});
  EXPECT_EQ(Entries(here.path()), std::vector<std::string>{"error.log"});
}

TEST_F(LocksTest, ErrorLogThatCannotBeWrittenIsARunTimeError) {
  ScratchDir here;
  MakeDir(here / "error.log");
  InDirectory in(here.path());
  TestPlatform t(dir.path());
  EXPECT_EQ(t.platform.Run([&] { LockFile(t.platform, data, true); }), kDosAccessDenied);
  EXPECT_EQ(ConsoleText(t.console), data + " does not exist!\n");
  EXPECT_EQ(t.console.reported(), "Runtime error 005 at 0000:0000.\n");
  EXPECT_FALSE(Exists(lock));
}

TEST_F(LocksTest, SymlinksPlantedAsLockOrErrorLogAreNeverWrittenThrough) {
  ScratchDir outside;
  WriteFile(outside / "victim", "precious");
  WriteFile(data, "players");
  ASSERT_EQ(symlink((outside / "victim").c_str(), lock.c_str()), 0);
  ASSERT_EQ(symlink((outside / "not-yet").c_str(), (dir / "LOGNOW.TXX").c_str()), 0);
  QuickPlatform q(dir.path());
  // A symlink is a lock that is there: waited for, then removed as stale.
  LockFile(q.platform, data, true);
  EXPECT_EQ(q.clock.sleeps, 9);
  LockFile(q.platform, dir / "LOGNOW.TXT", false);
  EXPECT_EQ(q.clock.sleeps, 18);
  struct stat st;
  ASSERT_EQ(lstat(lock.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  UnlockFile(q.platform, data);
  UnlockFile(q.platform, dir / "LOGNOW.TXT");
  EXPECT_EQ(ReadFile(outside / "victim"), "precious");
  EXPECT_EQ(Entries(outside.path()), std::vector<std::string>{"victim"});
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"PLAYER.DAT"});

  ScratchDir here;
  ASSERT_EQ(symlink((outside / "victim").c_str(), (here / "error.log").c_str()), 0);
  InDirectory in(here.path());
  TestPlatform t(dir.path());
  EXPECT_EQ(t.platform.Run([&] { LockFile(t.platform, dir / "MISSING.DAT", true); }), 1);
  EXPECT_EQ(ReadFile(outside / "victim"), "precious");
  ASSERT_EQ(lstat((here / "error.log").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(ReadFile(here / "error.log"), dir / "MISSING.DAT Did Not Exist!\r\n");
}

TEST_F(LocksTest, EverySpellingOfANameSharesOneUpperCaseLock) {
  MakeDir(dir / "Game");
  WriteFile(dir / "Game/Player.Dat", "players");
  QuickPlatform q(dir.path());
  LockFile(q.platform, dir / "game/player.dat", true);
  EXPECT_EQ(Entries(dir / "Game"), (std::vector<std::string>{"PLAYER.DAX", "Player.Dat"}));
  for (const char* other : {"GAME/PLAYER.DAT", "Game\\Player.Dat", "game/PLAYER.dat"}) {
    EXPECT_TRUE(q.files.FilePresent(LockFileName(dir / other))) << other;
  }
  // The lock made under one spelling is released under another.
  UnlockFile(q.platform, dir / "GAME\\PLAYER.DAT");
  EXPECT_EQ(Entries(dir / "Game"), std::vector<std::string>{"Player.Dat"});
  LockFile(q.platform, dir / "game/mail5.dat", false);
  EXPECT_EQ(Entries(dir / "Game"), (std::vector<std::string>{"MAIL5.DAX", "Player.Dat"}));
  EXPECT_EQ(q.clock.sleeps, 0);
}

TEST_F(LocksTest, UnlockWithoutALockDoesNothing) {
  WriteFile(data, "players");
  TestPlatform t(dir.path());
  for (std::string name : {data, dir / "nodir/X.DAT", std::string("C:\\LORD\\PLAYER.DAT")}) {
    EXPECT_EQ(t.platform.Run([&] { UnlockFile(t.platform, name); }), 0) << name;
    EXPECT_EQ(t.files.pending(), 0) << name;
  }
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"PLAYER.DAT"});
  EXPECT_EQ(ReadFile(data), "players");
}

TEST_F(LocksTest, ALockThatCannotBeMadeFailsTheNextTestedOperation) {
  TestPlatform t(dir.path());
  // Not tested where it happens: the code waits, and the next console
  // write turns it into the run-time error.
  int code = t.platform.Run([&] {
    LockFile(t.platform, dir / "nodir/PLAYER.DAT", false);
    t.platform.WriteLn("after the lock");
  });
  EXPECT_EQ(code, kDosPathNotFound);
  EXPECT_EQ(ConsoleText(t.console), "");
  EXPECT_EQ(t.console.reported(), "Runtime error 003 at 0000:0000.\n");
}

}  // namespace
}  // namespace warden
