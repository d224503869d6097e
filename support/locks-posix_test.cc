// Lock files on POSIX: a lock in a directory nobody may delete from,
// symlinks planted in a lock's or error.log's place, and the OS locks our
// own programs hold beside their lock files.
#include "support/locks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/locks_testing.h"
#include "tests/test_support.h"

namespace warden {
namespace {

// Makes a directory's files impossible to delete while the object lives. For an ordinary user,
// mode 0555 takes away the write permission that unlink needs. Root ignores mode bits, so there
// the sticky mode 01777 is set and the effective user becomes 65534, who may not remove root's
// files.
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
    // The user goes back first, as 65534 does not own the directory and could not chmod it. Mode
    // 0700 then lets the scratch directory be emptied.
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
    // The inner block ends the restriction before the checks below read the files.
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
  // The count runs on over both locks: nine sleeps each.
  EXPECT_EQ(q.clock.sleeps, 18);
  struct stat st;
  // lstat looks at the name itself; stat would follow a link and report the victim as a regular
  // file.
  ASSERT_EQ(lstat(lock.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  UnlockFile(q.platform, data);
  UnlockFile(q.platform, dir / "LOGNOW.TXT");
  EXPECT_EQ(ReadFile(outside / "victim"), "precious");
  // Creating a file through the dangling link would have left "not-yet" here.
  EXPECT_EQ(Entries(outside.path()), std::vector<std::string>{"victim"});
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"PLAYER.DAT"});

  ScratchDir here;
  ASSERT_EQ(symlink((outside / "victim").c_str(), (here / "error.log").c_str()), 0);
  InDirectory in(here.path());
  TestPlatform t(dir.path());
  // The missing data file makes LockFile write error.log in the current directory, where the link
  // waits.
  EXPECT_EQ(t.platform.Run([&] { LockFile(t.platform, dir / "MISSING.DAT", true); }), 1);
  EXPECT_EQ(ReadFile(outside / "victim"), "precious");
  ASSERT_EQ(lstat((here / "error.log").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(ReadFile(here / "error.log"), dir / "MISSING.DAT Did Not Exist!\r\n");
}

// A lock file that a live program of ours holds (its OS lock) is never
// stale: it is waited for past the tenth poll, as long as it takes, with
// one line after a second that names the lock, the program and its pid;
// the wait ends when the holder lets go.
TEST_F(LocksTest, ALockAProgramOfOursHoldsIsWaitedForTillItLetsGo) {
  WriteFile(data, "players");
  LockHolder other(lock, false, true);
  std::string pid = std::to_string(other.pid());
  QuickPlatform q(dir.path());
  constexpr int kLetGoAt = 60;  // polls: three seconds of the protocol's time
  q.clock.after_sleep = [&](int sleeps) {
    if (sleeps == kLetGoAt) other.LetGo();
  };
  ASSERT_EQ(q.platform.Run([&] { LockFile(q.platform, data, true); }), 0) << q.console.errors();
  EXPECT_EQ(q.clock.sleeps, kLetGoAt);
  EXPECT_EQ(q.console.errors(), "statwrd: waiting for " + lock + ", the lock that ward-cfg (pid " +
                                    pid + ") holds; Ctrl-C ends the wait\n");
  EXPECT_EQ(ReadFile(data), "players");
  // The lock there now is ours, and was removed at the end of the run.
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"PLAYER.DAT"});
}

// The game holds no OS lock, and a program of ours that was killed holds
// none any more: their lock files keep the stale rule.
TEST_F(LocksTest, ALockNoProgramOfOursHoldsIsTakenOverAtTheTenthPoll) {
  WriteFile(data, "players");
  for (bool ours : {false, true}) {
    LockHolder other(lock, false, ours);
    if (ours) other.Die();
    QuickPlatform q(dir.path());
    ASSERT_EQ(q.platform.Run([&] {
      LockFile(q.platform, data, true);
      EXPECT_EQ(q.clock.sleeps, 9) << ours;
      UnlockFile(q.platform, data);
    }),
              0);
    // Told at the end of the run, with that nobody of ours held it.
    EXPECT_EQ(
        q.console.errors().rfind("statwrd: took over the lock file " + lock + " as stale: ", 0), 0u)
        << q.console.errors();
    EXPECT_NE(q.console.errors().find("no program of ours held it"), std::string::npos) << ours;
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"PLAYER.DAT"}) << ours;
  }
}

// Between its exclusive create and its OS lock a program of ours holds a
// lock file that looks like nobody's. A file that came since the last
// poll is never taken over at the stale poll: it gets a wait, and by the
// next look its maker holds it.
TEST_F(LocksTest, ALockMadeRightBeforeTheStalePollIsNotTakenOver) {
  WriteFile(data, "players");
  WriteFile(lock, "");  // left behind by a game that ended
  QuickPlatform q(dir.path());
  int made = -1;
  q.clock.after_sleep = [&](int sleeps) {
    if (sleeps == 9) {
      // Right before the stale poll's look: the old lock goes, a program
      // of ours makes its own and has not locked it yet.
      unlink(lock.c_str());
      made = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } else if (sleeps == 10) {
      EXPECT_EQ(flock(made, LOCK_EX | LOCK_NB), 0);
    } else if (sleeps == 30) {
      unlink(lock.c_str());
      close(made);
    }
  };
  ASSERT_EQ(q.platform.Run([&] { LockFile(q.platform, data, true); }), 0) << q.console.errors();
  EXPECT_EQ(q.clock.sleeps, 30);
  EXPECT_EQ(ReadFile(data), "players");
}

}  // namespace
}  // namespace warden
