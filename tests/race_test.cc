// Another program makes a file while a run is under way, at the worst
// moment: right after one of our own creates in the same directory, within
// one timestamp tick, when the directory's time cannot tell the two
// changes apart. The checker must use that file, never make one beside it.
// With a watch of the directory and with timestamps alone.
#include <fcntl.h>
#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "checker/checker_run.h"
#include "files/file_system.h"
#include "support/locks.h"
#include "tests/faulty_file_system.h"
#include "tests/installation.h"

namespace warden {
namespace {

using Op = FaultyFileSystem::Op;

// Makes path with bytes in a process of its own, as the game would.
void AnotherProgramMakes(const std::string& path, const std::string& bytes) {
  pid_t child = fork();
  if (child == 0) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    bool ok =
        fd >= 0 && write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    _exit(ok && close(fd) == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_GT(child, 0);
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << path;
}

struct RaceCase {
  bool watches;
  const char* spelling;  // what the other program calls its file
  // The game directory holds thousands of other files: without a watch
  // the lookup then tries a name's spellings instead of reading them all.
  bool crowded = false;
  // Warnings before the one raced: the game directory's listing has been
  // kept through our own creates and deletes, and with a watch it answers
  // for every spelling but the exact one.
  bool warned_before = false;
};

class RaceTest : public ::testing::TestWithParam<RaceCase> {
 protected:
  void SetUp() override {
    in.TurnOnLogAndNews();
    in.WriteTemplate("1hit points |OH to |CH\r\n");
    if (GetParam().crowded) {
      ASSERT_EQ(RunCommand("cd '" + in.game() + "' && seq -f 'old%.0f.dat' 1 4000 | xargs touch"),
                0);
    }
    // error.log, should a run fail, goes to the current directory.
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    old_cwd = here;
    ASSERT_EQ(chdir(in.root().c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(chdir(old_cwd.c_str()), 0); }
  // When our own create of ours (a name in dir) has just succeeded, once.
  void After(const std::string& ours, const std::function<void()>& act) {
    auto done = std::make_shared<bool>(false);
    fs.after_call = [ours, act, done](Op op, const std::string& name) {
      if (op == Op::kOpen && name == ours && !*done) {
        *done = true;
        act();
      }
    };
  }
  std::string spelling(const std::string& upper) {
    // "Mail599.Dat" style from the parameter's pattern.
    std::string s = GetParam().spelling;
    return s == "upper" ? upper : s == "mixed" ? Mixed(upper) : FoldCase(upper);
  }
  static std::string Mixed(const std::string& upper) {
    std::string s = FoldCase(upper);
    s[0] = upper[0];
    size_t dot = s.find('.');
    if (dot != std::string::npos && dot + 1 < s.size()) s[dot + 1] = upper[dot + 1];
    return s;
  }

  // 600 players, the last over a maximum (mail599.dat), and with
  // warned_before the first three too.
  void WritePlayersWithTheCheaterLast() {
    in.WriteSettings();
    std::vector<TestPlayer> players(600);
    for (size_t i = 0; i < players.size(); ++i) players[i].name = "P" + std::to_string(i);
    players[599] = Installation::Cheater();
    if (GetParam().warned_before)
      for (int i = 0; i < 3; ++i) players[i] = Installation::Cheater();
    in.WritePlayers(players);
  }

  // The file systems outlive the installation's Files, which use them.
  PosixFileSystem posix{GetParam().watches && TestWatches()};
  FaultyFileSystem fs{posix};
  Installation in;
  std::string old_cwd;
};

TEST_P(RaceTest, AMailFileMadeRightAfterOurLockIsAppendedTo) {
  WritePlayersWithTheCheaterLast();
  std::string theirs = spelling("MAIL599.DAT");
  // Our lock of the mail file is the create right before the mail's lookup.
  After("MAIL599.DAX", [&] { AnotherProgramMakes(in.game() + theirs, "from the game\r\n"); });
  in.UseFileSystem(fs);
  EXPECT_EQ(in.Run(), 0) << in.Lines();
  std::vector<std::string> mails;
  for (const std::string& name : Entries(in.game()))
    if (FoldCase(name) == "mail599.dat") mails.push_back(name);
  EXPECT_EQ(mails, std::vector<std::string>{theirs});
  EXPECT_EQ(ReadFile(in.game() + theirs), "from the game\r\nhit points 70 to 50\r\n");
}

TEST_P(RaceTest, APlayerFileMadeRightAfterOurCreateIsTheOneWalked) {
  // The log lives in the game directory: its lock is our create there.
  in.settings.SetLogPath(in.game());
  in.WriteSettings();
  in.WritePlayers({});
  unlink((in.game() + "PLAYER.DAT").c_str());
  std::string theirs = spelling("PLAYER.DAT");
  std::string players = PlayerBytes(Installation::Cheater());
  After("STATWRD.LOX", [&] { AnotherProgramMakes(in.game() + theirs, players); });
  in.UseFileSystem(fs);
  EXPECT_EQ(in.Run(), 0) << in.Lines();
  EXPECT_NE(ReadFile(in.game() + theirs), players);  // the cheater was lowered in it
  EXPECT_FALSE(Exists(in.game() + "PLAYER.DAT") && theirs != "PLAYER.DAT");
}

TEST_P(RaceTest, ALockMadeRightAfterOurCreateIsWaitedFor) {
  in.settings.SetLogPath(in.game());
  in.WriteSettings();
  in.WritePlayers({Installation::Cheater()});
  std::string theirs = spelling("PLAYER.DAX");
  After("STATWRD.LOX", [&] { AnotherProgramMakes(in.game() + theirs, ""); });
  // Whenever we make the player file's lock, theirs must be gone: taken
  // over as stale after the wait, never a second lock beside it.
  bool beside = false;
  auto hook = fs.after_call;
  fs.after_call = [&, hook](Op op, const std::string& name) {
    if (op == Op::kOpen && name == "PLAYER.DAX" && theirs != "PLAYER.DAX")
      beside |= Exists(in.game() + theirs);
    hook(op, name);
  };
  in.UseFileSystem(fs);
  EXPECT_EQ(in.Run(), 0) << in.Lines();
  EXPECT_FALSE(beside);
  EXPECT_GE(in.clock().sleeps(), kStaleLockPoll - 1);  // it waited for theirs
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, RaceTest,
    ::testing::Values(RaceCase{true, "upper"}, RaceCase{true, "mixed"}, RaceCase{true, "lower"},
                      RaceCase{false, "upper"}, RaceCase{false, "mixed"}, RaceCase{false, "lower"},
                      RaceCase{true, "mixed", true}, RaceCase{false, "upper", true},
                      RaceCase{false, "mixed", true}, RaceCase{false, "lower", true},
                      RaceCase{true, "upper", false, true}, RaceCase{true, "mixed", false, true},
                      RaceCase{true, "lower", false, true}, RaceCase{false, "upper", false, true},
                      // A small directory is watched only once it has been
                      // read often; a crowded one from its first lookup.
                      RaceCase{true, "upper", true}, RaceCase{true, "lower", true},
                      RaceCase{true, "upper", true, true}, RaceCase{true, "mixed", true, true},
                      RaceCase{true, "lower", true, true}),
    [](const auto& test_info) {
      return std::string(test_info.param.watches ? "inotify_" : "timestamps_") +
             test_info.param.spelling + (test_info.param.crowded ? "_crowded" : "") +
             (test_info.param.warned_before ? "_warned_before" : "");
    });

// Two spellings made at once, after the listing last heard of the name:
// the exact one wins, and the upper-case one, found first when the listing
// held no spelling, is left as it was.
class BothSpellingsRace : public RaceTest {};

TEST_P(BothSpellingsRace, TheExactSpellingWinsOverTheUpperCaseOne) {
  WritePlayersWithTheCheaterLast();
  After("MAIL599.DAX", [&] {
    AnotherProgramMakes(in.game() + "MAIL599.DAT", "upper\r\n");
    AnotherProgramMakes(in.game() + "mail599.dat", "exact\r\n");
  });
  in.UseFileSystem(fs);
  EXPECT_EQ(in.Run(), 0) << in.Lines();
  EXPECT_EQ(ReadFile(in.game() + "mail599.dat"), "exact\r\nhit points 70 to 50\r\n");
  EXPECT_EQ(ReadFile(in.game() + "MAIL599.DAT"), "upper\r\n");
}

INSTANTIATE_TEST_SUITE_P(Modes, BothSpellingsRace,
                         ::testing::Values(RaceCase{true, "both"}, RaceCase{false, "both"},
                                           RaceCase{true, "both", false, true},
                                           RaceCase{true, "both", true},
                                           RaceCase{true, "both", true, true}),
                         [](const auto& test_info) {
                           return std::string(test_info.param.watches ? "inotify" : "timestamps") +
                                  (test_info.param.crowded ? "_crowded" : "") +
                                  (test_info.param.warned_before ? "_warned_before" : "");
                         });

// A DOS program under DOSBox takes a lock by a presence test and then an
// open with O_CREAT|O_TRUNC: landing on a lock of ours it "takes" it too,
// and writes the record it believes it holds. Here it does so once our
// create's timestamp tick is past (as a change time must then move) and
// right before our write-back: it truncates our PLAYER.DAX, writes the
// record, and lets go or keeps the lock (it is then taken over as stale).
// The record we write back must be the game's, lowered, never our older
// copy.
struct SharedLockCase {
  bool watches;
  bool lets_go;
};

class SharedLockRace : public ::testing::TestWithParam<SharedLockCase> {
 protected:
  PosixFileSystem posix{GetParam().watches && TestWatches()};
  FaultyFileSystem fs{posix};
  Installation in;
};

// In a process of its own, as DOSBox would: waits (at most 5 s) until the
// coarse clock has left the lock's change time, then opens it with O_TRUNC,
// writes record 0 and, with lets_go, deletes the lock.
void AnotherProgramTakesTheLock(const std::string& lock, const std::string& players,
                                const std::string& record, bool lets_go) {
  pid_t child = fork();
  if (child == 0) {
    struct stat made;
    if (stat(lock.c_str(), &made) != 0) _exit(2);
    int64_t changed = made.st_ctim.tv_sec * 1000000000LL + made.st_ctim.tv_nsec;
    for (int i = 0;; ++i) {
      timespec now;
      clock_gettime(CLOCK_REALTIME_COARSE, &now);
      if (now.tv_sec * 1000000000LL + now.tv_nsec > changed) break;
      if (i > 5000) _exit(3);
      usleep(1000);
    }
    int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    int data = open(players.c_str(), O_WRONLY);
    bool ok =
        fd >= 0 && data >= 0 && close(fd) == 0 &&
        pwrite(data, record.data(), record.size(), 0) == static_cast<ssize_t>(record.size()) &&
        close(data) == 0 && (!lets_go || unlink(lock.c_str()) == 0);
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_GT(child, 0);
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << WEXITSTATUS(status);
}

TEST_P(SharedLockRace, TheGamesWriteUnderOurLockIsReadAfreshBeforeOurs) {
  in.WriteSettings();
  in.WriteTemplate("1hit points |OH to |CH\r\n");
  in.WritePlayers({Installation::Cheater()});
  TestPlayer game = Installation::Cheater();
  game.hit_points_max = 90;
  game.charm = 7;
  bool done = false;
  // Our mail lock comes after the record's fresh read, before its write.
  fs.after_call = [&](Op op, const std::string& name) {
    if (op != Op::kOpen || name != "MAIL0.DAX" || done) return;
    done = true;
    AnotherProgramTakesTheLock(in.game() + "PLAYER.DAX", in.game() + "PLAYER.DAT",
                               PlayerBytes(game), GetParam().lets_go);
  };
  in.UseFileSystem(fs);
  EXPECT_EQ(in.Run(), 0) << in.Lines();
  ASSERT_TRUE(done);
  TestPlayer fixed = game;
  fixed.hit_points_max = fixed.hit_points = 50;  // the current ones go with the maximum
  EXPECT_TRUE(ReadFile(in.game() + "PLAYER.DAT") == PlayerBytes(fixed))
      << "the game's write was replaced by our older copy";
  EXPECT_EQ(ReadFile(in.game() + "MAIL0.DAT"), "hit points 70 to 50\r\nhit points 90 to 50\r\n");
  // Kept by the game, its lock was waited out as stale.
  if (!GetParam().lets_go) {
    EXPECT_GE(in.clock().sleeps(), kStaleLockPoll - 1);
  }
  EXPECT_FALSE(Exists(in.game() + "PLAYER.DAX"));
}

INSTANTIATE_TEST_SUITE_P(Modes, SharedLockRace,
                         ::testing::Values(SharedLockCase{true, true}, SharedLockCase{true, false},
                                           SharedLockCase{false, true},
                                           SharedLockCase{false, false}),
                         [](const auto& test_info) {
                           return std::string(test_info.param.watches ? "inotify" : "timestamps") +
                                  (test_info.param.lets_go ? "_lets_go" : "_keeps_the_lock");
                         });

// A watch that cannot be had for a reason other than the variable (here a
// full watch table) is told once on standard error; the run is the same.
TEST(WatchFallbackRun, IsToldOnceOnStandardError) {
  struct FullTable : FaultyFileSystem {
    explicit FullTable(FileSystem& real) : FaultyFileSystem(real) {}
    int Watch(int, int*) override { return ENOSPC; }
  };
  PosixFileSystem posix{TestWatches()};
  FullTable fs(posix);
  Installation in;
  in.WriteSettings();
  in.WriteTemplate("1hit points |OH to |CH\r\n");
  in.WritePlayers({Installation::Cheater(), Installation::Cheater()});
  // A game directory big enough to be watched at its first lookup.
  ASSERT_EQ(RunCommand("cd '" + in.game() + "' && seq -f 'old%.0f.dat' 1 1000 | xargs touch"), 0);
  in.UseFileSystem(fs);
  EXPECT_EQ(in.Run(), 0) << in.Lines();
  std::string errors = in.console().errors();
  EXPECT_EQ(errors.rfind("statwrd: no inotify watch of ", 0), 0u) << errors;
  EXPECT_NE(errors.find("the inotify watch table is full"), std::string::npos) << errors;
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  EXPECT_TRUE(Exists(in.game() + "MAIL1.DAT"));
}

}  // namespace
}  // namespace warden
