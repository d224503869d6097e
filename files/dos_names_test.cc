// DOS names on the host: every component found ignoring case, the exact
// spelling first, else the first in byte order; a listing that follows
// changes other processes make.
#include "files/dos_names.h"

#include <sys/stat.h>
#include <cerrno>
#include <unistd.h>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "files/file_system.h"
#include "tests/faulty_file_system.h"
#include "tests/scratch_dir.h"
#include "tests/test_clock.h"
#include "tests/test_file_system.h"

namespace warden {
namespace {

// Resolves name and gives the host path relative to the scratch directory,
// or "error N".
// The host path a DOS name comes to: its held directory's path and the
// spelling found (or the one given, when none is there).
int Resolve(DosNames& names, const std::string& name, std::string* host) {
  HeldDir* held = nullptr;
  std::string base, spelling;
  if (int err = names.Split(name, &held, &base)) return err;
  FileInfo info;
  if (names.Find(*held, base, &spelling, &info) != 0) spelling = base;
  *host = held->host_path + spelling;
  return 0;
}

std::string Resolved(DosNames& names, const ScratchDir& dir, const std::string& name) {
  std::string host;
  int err = Resolve(names, dir.path() + name, &host);
  if (err != 0) return "error " + std::to_string(err);
  EXPECT_EQ(host.compare(0, dir.path().size(), dir.path()), 0) << host;
  return host.substr(dir.path().size());
}

// With a watch of each directory and with timestamps alone.
class DosNamesTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    MakeDir(dir / "Game");
    MakeDir(dir / "Game/sub");
    WriteFile(dir / "Game/Player.Dat", "p");
    WriteFile(dir / "Game/sub/MAIL0.DAT", "m");
    WriteFile(dir / "Game/caf\x82.dat", "e");
  }
  ScratchDir dir;
  PosixFileSystem fs{GetParam() && TestWatches()};
  SystemClock clock;
  DosNames names{fs, clock};
};

INSTANTIATE_TEST_SUITE_P(Watches, DosNamesTest, ::testing::Values(true, false),
                         [](const auto& test_info) {
                           return test_info.param ? "inotify" : "timestamps";
                         });

TEST_P(DosNamesTest, EveryComponentIgnoresCaseAndBothSeparatorsWork) {
  struct Case {
    const char* dos;
    const char* host;
  } cases[] = {
      {"game/player.dat", "Game/Player.Dat"},
      {"GAME\\PLAYER.DAT", "Game/Player.Dat"},
      {"gAmE\\sub/mail0.dat", "Game/sub/MAIL0.DAT"},
      {"game//player.dat", "Game/Player.Dat"},
      {"game\\", "Game/"},
      {"game/../GAME/Player.DAT", "Game/../Game/Player.Dat"},
      // A file that is not there keeps the spelling it was asked by.
      {"game/New.Txt", "Game/New.Txt"},
      {"GAME\\SUB\\mail1.dat", "Game/sub/mail1.dat"},
      // Only ASCII letters fold: CP437 e-acute (0x82) is not E-acute (0x90).
      {"GAME/CAF\x82.DAT", "Game/caf\x82.dat"},
      {"game/caf\x90.dat", "Game/caf\x90.dat"},
  };
  for (const Case& c : cases) EXPECT_EQ(Resolved(names, dir, c.dos), c.host) << c.dos;
}

TEST_P(DosNamesTest, MissingDirectoriesAndDriveLettersAreErrorThree) {
  const char* cases[] = {
      "nodir/player.dat",
      "game/nodir/player.dat",
      "game\\nodir\\",
      // A regular file cannot be a directory of the path.
      "game/player.dat/x/y",
  };
  for (const char* c : cases) EXPECT_EQ(Resolved(names, dir, c), "error 3") << c;

  std::string host = "untouched";
  for (const char* c : {"C:\\LORD\\PLAYER.DAT", "c:player.dat", "Z:/"}) {
    EXPECT_EQ(Resolve(names, c, &host), kDosPathNotFound) << c;
    EXPECT_EQ(host, "untouched");
  }
}

TEST_P(DosNamesTest, ExactSpellingWinsElseTheFirstInByteOrder) {
  MakeDir(dir / "case");
  for (const char* name : {"readme", "ReadMe", "README"})
    WriteFile(dir / ("case/" + std::string(name)), name);
  MakeDir(dir / "case/Data");
  MakeDir(dir / "case/DATA");
  WriteFile(dir / "case/Data/only-here", "");
  struct Case {
    const char* dos;
    const char* host;
  } cases[] = {
      {"case/readme", "case/readme"},
      {"case/ReadMe", "case/ReadMe"},
      {"case/README", "case/README"},
      // "README" < "ReadMe" < "readme" in byte order.
      {"case/Readme", "case/README"},
      {"case/rEADME", "case/README"},
      // A directory component follows the same rule, even when the file
      // sought lies only in the later spelling.
      {"case/data/only-here", "case/DATA/only-here"},
      {"case/Data/only-here", "case/Data/only-here"},
  };
  for (const Case& c : cases) EXPECT_EQ(Resolved(names, dir, c.dos), c.host) << c.dos;
}

TEST_P(DosNamesTest, RelativeNamesStartAtTheCurrentDirectory) {
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  std::string a, b;
  int err_a = Resolve(names, "GAME\\PLAYER.DAT", &a);
  int err_b = Resolve(names, "ERROR.LOG", &b);
  ASSERT_EQ(chdir(here), 0);
  EXPECT_EQ(err_a, 0);
  EXPECT_EQ(a, "Game/Player.Dat");
  EXPECT_EQ(err_b, 0);
  EXPECT_EQ(b, "ERROR.LOG");
}

// The listing kept of a directory must follow what other programs do to it
// after our first look: they run as processes of their own, so the test
// does too.
TEST_P(DosNamesTest, ChangesByAnotherProcessAreSeen) {
  std::string game = dir / "Game/";
  EXPECT_EQ(Resolved(names, dir, "game/newfile.dat"), "Game/newfile.dat");
  ASSERT_EQ(RunCommand("touch '" + game + "NewFile.Dat'"), 0);
  EXPECT_EQ(Resolved(names, dir, "game/newfile.dat"), "Game/NewFile.Dat");

  ASSERT_EQ(RunCommand("mv '" + game + "NewFile.Dat' '" + game + "NEWFILE.DAT'"), 0);
  EXPECT_EQ(Resolved(names, dir, "game/newfile.dat"), "Game/NEWFILE.DAT");

  ASSERT_EQ(RunCommand("rm '" + game + "NEWFILE.DAT'"), 0);
  EXPECT_EQ(Resolved(names, dir, "game/newfile.dat"), "Game/newfile.dat");

  // A new spelling that sorts first takes over from the old one.
  EXPECT_EQ(Resolved(names, dir, "game/PLAYER.dat"), "Game/Player.Dat");
  ASSERT_EQ(RunCommand("touch '" + game + "PLAYER.DAT'"), 0);
  EXPECT_EQ(Resolved(names, dir, "game/PLAYER.dat"), "Game/PLAYER.DAT");

  // A directory removed and made again is a new directory.
  EXPECT_EQ(Resolved(names, dir, "game/sub/mail0.dat"), "Game/sub/MAIL0.DAT");
  ASSERT_EQ(RunCommand("rm -r '" + game + "sub' && mkdir '" + game + "sub' && touch '" + game +
                       "sub/Mail0.Dat'"),
            0);
  EXPECT_EQ(Resolved(names, dir, "game/sub/mail0.dat"), "Game/sub/Mail0.Dat");
}

TEST_P(DosNamesTest, ADirectoryRenamedAwayAndReplacedIsSeenWithinATenthOfASecond) {
  std::string game = dir / "Game/";
  EXPECT_EQ(Resolved(names, dir, "game/sub/mail0.dat"), "Game/sub/MAIL0.DAT");
  ASSERT_EQ(RunCommand("mv '" + game + "sub' '" + game + "old' && mkdir '" + game +
                       "SUB' && touch '" + game + "SUB/Mail0.Dat'"),
            0);
  usleep(static_cast<useconds_t>(DosNames::kRecheckNs / 1000 + 20000));
  EXPECT_EQ(Resolved(names, dir, "game/sub/mail0.dat"), "Game/SUB/Mail0.Dat");
}

// Held, as a checker's run holds them, a directory is never resolved
// again: one renamed away and back is still the one held; one replaced or
// gone is told, and every lookup in it fails; a directory first used below
// a held one is opened from the held one's handle, after a check of it.
// (The editor's rule, above: a replaced one is resolved anew.)
TEST_P(DosNamesTest, AHeldDirectoryIsNeverResolvedAgain) {
  FixedClock clock_held(TestDate());
  std::vector<std::string> told;
  auto held_names = [&] {
    auto names_held = std::make_unique<DosNames>(fs, clock_held);
    names_held->Hold([&](const HeldDir& d, bool gone) {
      told.push_back(d.host_path.substr(dir.path().size()) + (gone ? " gone" : " replaced"));
    });
    return names_held;
  };
  auto sh = [&](const std::string& command) {
    ASSERT_EQ(RunCommand("cd '" + dir.path() + "' && " + command), 0) << command;
  };
  using Told = std::vector<std::string>;

  std::unique_ptr<DosNames> held = held_names();
  EXPECT_EQ(Resolved(*held, dir, "game/sub/mail0.dat"), "Game/sub/MAIL0.DAT");
  sh("mv Game/sub Game/old && mv Game/old Game/sub");
  clock_held.SkipNs(DosNames::kRecheckNs);
  EXPECT_EQ(Resolved(*held, dir, "game/sub/mail0.dat"), "Game/sub/MAIL0.DAT");
  EXPECT_EQ(told, Told{});
  sh("mv Game/sub Game/old && mkdir Game/sub && touch Game/sub/Mail0.Dat");
  clock_held.SkipNs(DosNames::kRecheckNs);
  EXPECT_EQ(Resolved(*held, dir, "game/sub/mail0.dat"), "error 3");
  EXPECT_EQ(Resolved(*held, dir, "game/sub/mail0.dat"), "error 3");
  EXPECT_EQ(told, (Told{"Game/sub/ replaced", "Game/sub/ replaced"}));

  told.clear();
  held = held_names();
  EXPECT_EQ(Resolved(*held, dir, "game/old/mail0.dat"), "Game/old/MAIL0.DAT");
  sh("rm -r Game/old");
  clock_held.SkipNs(DosNames::kRecheckNs);
  EXPECT_EQ(Resolved(*held, dir, "game/old/mail0.dat"), "error 3");
  EXPECT_EQ(told, Told{"Game/old/ gone"});

  told.clear();
  held = held_names();
  EXPECT_EQ(Resolved(*held, dir, "game/player.dat"), "Game/Player.Dat");
  EXPECT_EQ(Resolved(*held, dir, "game/sub/mail0.dat"), "Game/sub/Mail0.Dat");
  sh("mv Game Old && mkdir Game Game/other");
  EXPECT_EQ(Resolved(*held, dir, "game/other/mail0.dat"), "error 3");
  EXPECT_EQ(told, Told{"Game/ replaced"});
}

TEST_P(DosNamesTest, ManyChangesInQuickSuccessionAreAllSeen) {
  // Our own creations and deletions, mixed with another process's, each
  // looked up at once: the listing must never answer from a stale state.
  std::string game = dir / "Game/";
  for (int i = 0; i < 50; ++i) {
    std::string n = std::to_string(i);
    ASSERT_EQ(Resolved(names, dir, "game/mail" + n + ".dat"), "Game/mail" + n + ".dat");
    WriteFile(game + "MAIL" + n + ".DAT", "");
    ASSERT_EQ(Resolved(names, dir, "game/mail" + n + ".dat"), "Game/MAIL" + n + ".DAT");
    ASSERT_EQ(unlink((game + "MAIL" + n + ".DAT").c_str()), 0);
    ASSERT_EQ(Resolved(names, dir, "game/Mail" + n + ".dat"), "Game/Mail" + n + ".dat");
  }
  ASSERT_EQ(RunCommand("cd '" + game + "' && for i in 1 2 3; do touch Lock$i.Dax; done"), 0);
  for (const char* n : {"1", "2", "3"})
    EXPECT_EQ(Resolved(names, dir, std::string("game/LOCK") + n + ".DAX"),
              std::string("Game/Lock") + n + ".Dax");
}

TEST_P(DosNamesTest, MatchTakesWildcardsIgnoringCaseInByteOrder) {
  std::string game = dir / "Game/";
  WriteFile(game + "mail1.dat", "");
  WriteFile(game + "MAIL12.DAT", "");
  WriteFile(game + ".hidden.dat", "");
  using Names = std::vector<std::string>;
  struct Case {
    const char* pattern;
    Names hits;
  } cases[] = {
      // A leading dot hides nothing: DOS has no such rule.
      {"*.dat", {".hidden.dat", "MAIL12.DAT", "Player.Dat", "caf\x82.dat", "mail1.dat"}},
      {"MAIL?.DAT", {"mail1.dat"}},
      {"mail??.dat", {"MAIL12.DAT"}},
      {"SUB", {"sub"}},
      {"s*", {"sub"}},
      {"*.txt", {}},
      {"player.dat", {"Player.Dat"}},
  };
  HeldDir* held = nullptr;
  std::string base;
  ASSERT_EQ(names.Split(game + "x", &held, &base), 0);
  for (const Case& c : cases) EXPECT_EQ(names.Match(*held, c.pattern), c.hits) << c.pattern;
  EXPECT_NE(names.Split(game + "Player.Dat/x", &held, &base), 0);
  EXPECT_NE(names.Split(dir / "missing/x", &held, &base), 0);
}

// Without a watch, in a directory of thousands of names that we keep
// changing (as the checker does with each warning): no lookup waits for
// the timestamp tick and none reads the directory again, yet every
// spelling another process makes is found, the first in byte order.
class CrowdedDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RunCommand("cd '" + dir.path() + "' && seq -f 'old%.0f.dat' 1 4000 | xargs touch"),
              0);
    fs.record = true;
  }
  std::string Lookup(const std::string& name) { return Resolved(names, dir, name); }

  ScratchDir dir;
  PosixFileSystem posix{false};
  FaultyFileSystem fs{posix};
  FixedClock clock{TestDate()};  // counts the waits of the timestamp rule
  DosNames names{fs, clock};
};

TEST_F(CrowdedDirectory, EverySpellingAnotherProcessMakesIsFoundWithoutWaitOrReread) {
  EXPECT_EQ(Lookup("mail0.dat"), "mail0.dat");  // the one listing of the run
  long listings = fs.count(FaultyFileSystem::Op::kListDir);
  for (int i = 0; i < 20; ++i) {
    std::string n = std::to_string(i);
    // Our own change, then the other program's in the same tick.
    WriteFile(dir / ("mail" + n + ".dax"), "");
    ASSERT_EQ(unlink((dir / ("mail" + n + ".dax")).c_str()), 0);
    std::string theirs = i % 2 ? "Mail" + n + ".Dat" : "mAIL" + n + ".dAT";
    ASSERT_EQ(RunCommand("touch '" + dir.path() + theirs + "'"), 0);
    ASSERT_EQ(Lookup("mail" + n + ".dat"), theirs);
    // A second spelling that sorts first takes over.
    std::string first = "MAIl" + n + ".dat";
    ASSERT_LT(first, theirs);
    ASSERT_EQ(RunCommand("touch '" + dir.path() + first + "'"), 0);
    ASSERT_EQ(Lookup("mail" + n + ".dat"), first);
    // And a name nobody made is not there.
    ASSERT_EQ(Lookup("mail" + n + ".txt"), "mail" + n + ".txt");
  }
  EXPECT_EQ(fs.count(FaultyFileSystem::Op::kListDir), listings);
  EXPECT_EQ(clock.sleeps(), 0);
}

TEST_F(CrowdedDirectory, ANameOfManyLettersIsAnsweredByAListingReadAtOnce) {
  // 2^11 spellings of LONGERNAMES.TXT cost more than the listing's 4000
  // names: it is read again, at once, for each lookup after a change.
  EXPECT_EQ(Lookup("longernames.txt"), "longernames.txt");
  WriteFile(dir / "ours.dat", "");
  ASSERT_EQ(RunCommand("touch '" + dir.path() + "LongerNames.Txt'"), 0);
  EXPECT_EQ(Lookup("longernames.txt"), "LongerNames.Txt");
  EXPECT_EQ(fs.count(FaultyFileSystem::Op::kListDir), 2);
  EXPECT_EQ(clock.sleeps(), 0);
}

TEST(WatchFallback, IsToldOnceUnlessTurnedOffOnPurpose) {
  // A watch table that is full, and watches turned off by the variable.
  struct FullTable : FaultyFileSystem {
    FullTable(FileSystem& real, int error) : FaultyFileSystem(real), error_(error) {}
    int Watch(int, int*) override { return error_; }
    int error_;
  };
  ScratchDir a, b;
  // Directories big enough to be watched from their first lookup.
  for (const ScratchDir* dir : {&a, &b})
    ASSERT_EQ(RunCommand("cd '" + dir->path() + "' && seq -f 'old%.0f.dat' 1 1000 | xargs touch"),
              0);
  PosixFileSystem posix{TestWatches()};
  SystemClock clock;
  for (int error : {ENOSPC, ENOSYS}) {
    FullTable fs(posix, error);
    DosNames names(fs, clock);
    EXPECT_EQ(Resolved(names, a, "x.dat"), "x.dat");
    EXPECT_EQ(Resolved(names, b, "y.dat"), "y.dat");
    std::string notice = names.TakeNotice();
    if (error == ENOSYS) {
      EXPECT_EQ(notice, "");
    } else {
      EXPECT_EQ(notice, "no inotify watch of " + a.path() +
                            ": the inotify watch table is full (sysctl "
                            "fs.inotify.max_user_watches); its names are looked up by their "
                            "timestamps");
    }
    EXPECT_EQ(names.TakeNotice(), "");  // once
  }
}

TEST(KeySet, KeepsWhatIsAddedAndForgetsWhatIsRemovedThroughChurn) {
  KeySet set;
  for (uint64_t i = 0; i < 100000; ++i) set.Add(i * 7919);
  for (uint64_t i = 0; i < 100000; i += 2) set.Remove(i * 7919);
  for (uint64_t i = 0; i < 100000; ++i) ASSERT_EQ(set.Has(i * 7919), i % 2 == 1) << i;
  EXPECT_EQ(set.size(), 50000u);
  // Names that come and go (lock files) leave the set as it was.
  for (uint64_t i = 0; i < 300000; ++i) {
    set.Add(1ULL << 40 | i);
    set.Remove(1ULL << 40 | i);
  }
  EXPECT_EQ(set.size(), 50000u);
  EXPECT_TRUE(set.Has(7919));
  EXPECT_FALSE(set.Has(1ULL << 40 | 5));
  // The two keys the table keeps for its own marks are keys too.
  set.Add(0);
  set.Add(1);
  EXPECT_TRUE(set.Has(0) && set.Has(1));
}

}  // namespace
}  // namespace warden
