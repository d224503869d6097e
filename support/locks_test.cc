// Lock files between processes: taken at once when free, taken over after
// nine waits when stale, given up after about ten seconds when another
// program keeps holding it; the missing-file report with error.log; and
// never a write through a symlink planted in a lock's or error.log's place
// (that and a lock that cannot be removed are in locks-posix_test.cc).
#include "support/locks.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

#include "host/halt.h"
#include "support/locks_testing.h"
#include "tests/test_support.h"

namespace warden {
namespace {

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

// Each takeover is told at the end of the run, after what the run wrote:
// the lock file, its age and that none of our programs held it. A lock
// that goes before the ninth wait is no takeover.
TEST_F(LocksTest, AStaleLockTakenOverIsToldAtTheEndOfTheRun) {
  namespace fs = std::filesystem;
  struct Case {
    fs::file_time_type::duration age;
    const char* shown;  // "" for no takeover
  } cases[] = {
      {std::chrono::hours(2) + std::chrono::minutes(5) + std::chrono::seconds(30), "2 h 5 min"},
      {std::chrono::hours(76) + std::chrono::minutes(30), "3 days 4 h"},
      {-(std::chrono::hours(1) + std::chrono::seconds(30)), "dated 1 h 0 min in the future"},
      {std::chrono::hours(1), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    WriteFile(lock, "stale");
    fs::last_write_time(lock, fs::file_time_type::clock::now() - c.age);
    QuickPlatform t(dir.path());
    bool takeover = *c.shown != '\0';
    EXPECT_EQ(t.platform.Run("statwrd",
                             [&] {
                               if (!takeover) std::remove(lock.c_str());
                               LockFile(t.platform, data, false);
                               t.platform.WriteLn("the run's own line");
                               EXPECT_EQ(t.console.errors(), "");
                               UnlockFile(t.platform, data);
                             }),
              0);
    std::string told = takeover ? "statwrd: took over the lock file " + lock +
                                      " as stale: it was " + c.shown +
                                      " old and no program of ours held it (left by a program "
                                      "that ended without removing it, or held past the "
                                      "game's 0.45 s)\n"
                                : "";
    EXPECT_EQ(t.console.errors(), told);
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
      // After the line of the takeover, when the lock was there to take
      // over at the ninth wait.
      std::string locked = "statwrd: " + data + " is locked: its lock file " + lock +
                           " came back for ten seconds after it was removed as stale; end the "
                           "program that makes it, or delete the lock file if none runs\n";
      std::string errors = q.console.errors();
      ASSERT_GE(errors.size(), locked.size());
      EXPECT_EQ(errors.substr(errors.size() - locked.size()), locked);
      std::string before = errors.substr(0, errors.size() - locked.size());
      if (!before.empty()) {
        EXPECT_EQ(before.find("statwrd: took over the lock file " + lock + " as stale: it was "),
                  0u)
            << before;
      }
    }
    EXPECT_EQ(ReadFile(data), "players");
    unlink(lock.c_str());
  }
  EXPECT_TRUE(waited_out) << "the other process never won the race";
}

// Runs body with a lock in dir that this process cannot delete: as root,
// in a sticky directory with our effective user changed; otherwise in a
// directory without write permission.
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
