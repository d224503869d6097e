// A run taken back: the journal each writing run leaves, statwrd --undo
// and its dry run and list, and a player file that is not the game's,
// refused before anything is written. End to end, in-process, on real
// files in a scratch installation.
#include "checker/undo_run.h"

#include <stdio.h>
#include <unistd.h>

#include <functional>
#include <random>

#include <gtest/gtest.h>

#include "checker/undo_journal.h"
#include "tests/installation.h"

namespace warden {
namespace {

// Paths with "/" only: the program names a file as the host spells it
// ("\\" between the parts on Windows), the tests build them with "/".
std::string Slashes(std::string text) {
  for (char& c : text)
    if (c == '\\') c = '/';
  return text;
}

std::vector<TestPlayer> Players() {
  std::vector<TestPlayer> p(5);
  p[0].name = "Bob";  // three statistics over: three writes of one record
  p[0].hit_points_max = 300;
  p[0].strength = 150;
  p[0].kids = 9;
  p[1].name = "Ann";
  p[2].name = "Cid";
  p[2].level = 2;
  p[2].charm = 61;
  p[3].name = "Online";
  p[3].on_now = 1;
  p[3].hit_points_max = 999;
  p[4].name = "`2Dee";
  p[4].user_fights = 11;
  return p;
}

class UndoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int s = 0; s < kStatisticCount; ++s) in.settings.CheckFlag(static_cast<Statistic>(s)) = 1;
    in.TurnOnLogAndNews();
    in.WriteSettings();
    in.WriteTemplate("1hit points |OH to |CH\r\n");
    in.WritePlayers(Players());
    before = ReadFile(players());
  }
  std::string players() const { return in.game() + "PLAYER.DAT"; }
  std::string undo_dir() const { return in.prog() + "undo/"; }
  // One run at the given second of the test's day.
  int RunAt(int second) {
    in.NewPlatform();
    DateTime t = TestDate();
    t.second = second;
    in.clock().set(t);
    return in.Run();
  }
  std::string Record(const std::string& file, long n) {
    return file.substr(236 * static_cast<size_t>(n), 236);
  }

  Installation in;
  std::string before;
};

TEST_F(UndoTest, ARunThenUndoGivesThePlayerFileBackByteForByte) {
  ASSERT_EQ(in.Run(), 0) << in.Lines();
  std::string corrected = ReadFile(players());
  ASSERT_NE(corrected, before);
  std::string mail = ReadFile(in.game() + "MAIL0.DAT");
  EXPECT_EQ(Entries(undo_dir()), std::vector<std::string>{"STATWRD-20261222-140509.UND"});

  in.NewPlatform();
  EXPECT_EQ(in.Undo(), 0) << in.Lines() << in.Errors();
  EXPECT_TRUE(ReadFile(players()) == before);
  EXPECT_EQ(in.Errors(), "");
  std::string out = in.Lines();
  EXPECT_NE(out.find("Undo of the run of 12/22/2026 14:05:09: " + undo_dir() +
                     "STATWRD-20261222-140509.UND\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("  PN#:   0  NAME:                  Bob  put back\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("  PN#:   4  NAME:                  Dee  put back\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("  Put back 3 records, kept 0, 0 already as before the run.\n"
                     "  The warning mail and the news that the run sent are not taken back.\n"),
            std::string::npos)
      << out;
  // The mail stays; the lock is gone; one log block tells of the undo.
  EXPECT_EQ(ReadFile(in.game() + "MAIL0.DAT"), mail);
  EXPECT_FALSE(Exists(in.game() + "PLAYER.DAX"));
  std::string log = ReadFile(in.logs() + "STATWRD.LOG");
  EXPECT_NE(log.find("\xB3 UNDO OF THE RUN OF 12/22/2026 14:05:09: STATWRD-20261222-140509.UND"),
            std::string::npos);
  EXPECT_NE(log.find(" \xB3PN#:   2\xB3NAME:                  Cid\xB3PUT BACK\r\n"),
            std::string::npos);
  EXPECT_NE(log.find("\xB3 Put back: 3  Kept: 0  As before already: 0"), std::string::npos);

  // Undone twice: everything is as before already, nothing to fail.
  in.NewPlatform();
  EXPECT_EQ(in.Undo(), 0) << in.Lines();
  EXPECT_NE(in.Lines().find("Put back 0 records, kept 0, 3 already as before the run."),
            std::string::npos);
  EXPECT_TRUE(ReadFile(players()) == before);
}

TEST_F(UndoTest, ARecordTheGameChangedAfterTheRunIsKeptAndNamed) {
  ASSERT_EQ(in.Run(), 0) << in.Lines();
  // The game writes Cid's record after the run: a new level and charm.
  std::string now = ReadFile(players());
  std::string cid = Record(now, 2);
  PutLe16(cid, 127, 3);
  now.replace(size_t{2} * 236, 236, cid);
  WriteFile(players(), now);
  TreeState changed = ReadTree(in.root());

  // The dry run says the same and changes nothing.
  in.NewPlatform();
  EXPECT_EQ(in.Undo("", false, true), 1);
  EXPECT_EQ(TreeChanges(changed, ReadTree(in.root())), "");
  std::string dry = in.Lines();
  EXPECT_EQ(dry.find("DRY RUN: nothing is changed."), 0u) << dry;
  EXPECT_NE(dry.find("  PN#:   0  NAME:                  Bob  would be put back\n"),
            std::string::npos);
  EXPECT_NE(dry.find("  PN#:   2  NAME:                  Cid  kept: changed since the run\n"),
            std::string::npos)
      << dry;

  in.NewPlatform();
  EXPECT_EQ(in.Undo(), 1);
  std::string after = ReadFile(players());
  EXPECT_TRUE(Record(after, 2) == cid);  // the game's newer data wins
  for (int n : {0, 1, 3, 4}) EXPECT_TRUE(Record(after, n) == Record(before, n)) << n;
  EXPECT_NE(
      in.Lines().find("  PN#:   2  NAME:                  Cid  kept: changed since the run\n"),
      std::string::npos);
  EXPECT_NE(in.Lines().find("  Put back 2 records, kept 1, 0 already as before the run.\n"),
            std::string::npos);
  EXPECT_EQ(Slashes(in.Errors()),
            "statwrd: 1 record of " + Slashes(players()) +
                " was kept as it is (changed since the run, or gone): PN# 2\n");
  EXPECT_NE(ReadFile(in.logs() + "STATWRD.LOG").find("Cid\xB3KEPT: CHANGED SINCE THE RUN\r\n"),
            std::string::npos);
}

// GameDir was wrong for the run; by the morning the settings point at the
// right directory. The undo goes to the file the run wrote.
TEST_F(UndoTest, TheUndoGoesToTheFileTheRunWroteWhateverTheSettingsSayNow) {
  ASSERT_EQ(in.Run(), 0);
  std::string right = in.root() + "right/";
  MakeDir(right);
  WriteFile(right + "PLAYER.DAT", "the right game's file");
  in.settings.SetGameDir(right);
  in.WriteSettings();
  in.NewPlatform();
  EXPECT_EQ(in.Undo(), 0) << in.Lines() << in.Errors();
  EXPECT_TRUE(ReadFile(players()) == before);
  EXPECT_EQ(ReadFile(right + "PLAYER.DAT"), "the right game's file");
}

// A player file copied back over (a new file, the same bytes): the undo
// says so and still goes by each record's bytes.
TEST_F(UndoTest, AReplacedPlayerFileIsNamedAndStillComparedByTheBytes) {
  ASSERT_EQ(in.Run(), 0);
  std::string corrected = ReadFile(players());
  // Made while the old one still exists, so it cannot get its inode.
  WriteFile(in.game() + "copy", corrected);
  ASSERT_EQ(unlink(players().c_str()), 0);
  ASSERT_EQ(rename((in.game() + "copy").c_str(), players().c_str()), 0);
  in.NewPlatform();
  EXPECT_EQ(in.Undo(), 0);
  EXPECT_NE(in.Lines().find("  It is not the file the run wrote (it was replaced since)"),
            std::string::npos)
      << in.Lines();
  EXPECT_TRUE(ReadFile(players()) == before);
}

TEST_F(UndoTest, ARecordGoneFromAShortenedFileIsKept) {
  ASSERT_EQ(in.Run(), 0);
  WriteFile(players(), ReadFile(players()).substr(0, size_t{236} * 3));
  in.NewPlatform();
  EXPECT_EQ(in.Undo(), 1);
  EXPECT_NE(
      in.Lines().find("  PN#:   4  NAME:                  Dee  kept: no longer in the file\n"),
      std::string::npos)
      << in.Lines();
  EXPECT_TRUE(ReadFile(players()) == before.substr(0, size_t{236} * 3));
}

TEST_F(UndoTest, ARunThatCorrectsNothingLeavesNoJournal) {
  in.WritePlayers({TestPlayer{}});
  ASSERT_EQ(in.Run(), 0);
  EXPECT_FALSE(Exists(undo_dir()));
  in.NewPlatform();
  EXPECT_EQ(in.Undo(), 1);
  EXPECT_EQ(in.Errors(), "statwrd: no run to undo: " + undo_dir() + " holds no undo journal\n");
  in.NewPlatform();
  EXPECT_EQ(in.Undo("", true), 0);
  EXPECT_EQ(in.Lines(),
            "No undo journals in " + undo_dir() + ": no run has changed the player file yet.\n");
}

TEST_F(UndoTest, TheFifteenthRunRemovesTheOldestJournal) {
  std::vector<std::string> names;
  for (int run = 0; run < 15; ++run) {
    in.WritePlayers(Players());
    ASSERT_EQ(RunAt(run), 0) << run << in.Lines();
    DateTime t = TestDate();
    t.second = run;
    names.push_back(JournalFileName(t, 1));
    size_t kept = std::min(run + 1, kJournalsKept);
    EXPECT_EQ(Entries(undo_dir()).size(), kept) << run;
  }
  std::vector<std::string> newest(names.begin() + 1, names.end());
  EXPECT_EQ(Entries(undo_dir()), newest);

  // Two runs in one second: the second takes the next number and is the
  // newer one; the oldest goes again.
  in.WritePlayers(Players());
  ASSERT_EQ(RunAt(14), 0);
  EXPECT_TRUE(Exists(undo_dir() + "STATWRD-20261222-140514-2.UND"));
  EXPECT_FALSE(Exists(undo_dir() + names[1]));
  in.NewPlatform();
  EXPECT_EQ(in.Undo("", true), 0);
  std::string list = Slashes(in.Lines());
  EXPECT_EQ(list.find("Undo journals in " + Slashes(undo_dir()) + ", newest first"), 0u) << list;
  EXPECT_NE(list.find("\n  1  STATWRD-20261222-140514-2  12/22/2026 14:05:14     3 records  " +
                      Slashes(players()) + "\n  2  STATWRD-20261222-140514  "),
            std::string::npos)
      << list;
  EXPECT_NE(list.find("\n 14  STATWRD-20261222-140502  "), std::string::npos) << list;
}

TEST_F(UndoTest, TheRunIsNamedByItsNumberOrItsName) {
  ASSERT_EQ(RunAt(1), 0);
  std::string first = ReadFile(players());
  // The second run finds Ann over a lowered maximum.
  in.settings.SetLimit(1, kMaxHitPoints, 10);
  in.WriteSettings();
  ASSERT_EQ(RunAt(2), 0);
  std::string second = ReadFile(players());
  ASSERT_NE(first, second);

  for (const char* name : {"1", "statwrd-20261222-140502", "STATWRD-20261222-140502.UND"}) {
    in.NewPlatform();
    EXPECT_EQ(in.Undo(name), 0) << name << in.Errors();
    EXPECT_TRUE(ReadFile(players()) == first) << name;
    WriteFile(players(), second);
  }
  // The older run: Cid is as it left him and goes back; Bob and Dee were
  // lowered again by the newer run since, and stay.
  in.NewPlatform();
  EXPECT_EQ(in.Undo("2"), 1);
  std::string after = ReadFile(players());
  EXPECT_TRUE(Record(after, 2) == Record(before, 2));
  for (int n : {0, 1, 4}) EXPECT_TRUE(Record(after, n) == Record(second, n)) << n;
  in.NewPlatform();
  EXPECT_EQ(in.Undo("3"), 1);
  EXPECT_EQ(in.Errors(), "statwrd: no undo journal 3 in " + undo_dir() +
                             " (statwrd --undo --list shows them)\n");
}

TEST_F(UndoTest, ADamagedJournalIsRefusedOrUndoneAsFarAsItReads) {
  ASSERT_EQ(in.Run(), 0);
  std::string path = undo_dir() + "STATWRD-20261222-140509.UND";
  std::string journal = ReadFile(path);
  // The last entry's last byte flipped: that entry is torn, the others
  // are undone; a flip in the first entry with more after it is damage.
  std::string torn = journal;
  torn.back() ^= 1;
  WriteFile(path, torn);
  // A torn last entry's record was never written, as far as the journal
  // knows (a crash comes before the write): nothing fails.
  in.NewPlatform();
  EXPECT_EQ(in.Undo(), 0);
  EXPECT_NE(in.Lines().find("  The journal's last entry was cut short by a crash"),
            std::string::npos)
      << in.Lines();
  std::string after = ReadFile(players());
  EXPECT_TRUE(Record(after, 0) == Record(before, 0));
  EXPECT_FALSE(Record(after, 4) == Record(before, 4));

  std::string damaged = journal;
  damaged[damaged.size() / 2] ^= 1;
  WriteFile(path, damaged);
  in.NewPlatform();
  EXPECT_EQ(in.Undo(), 1);
  EXPECT_NE(in.Errors().find("is damaged; the writes after it are not undone"), std::string::npos)
      << in.Errors();

  WriteFile(path, "not a journal");
  in.NewPlatform();
  EXPECT_EQ(in.Undo(), 1);
  EXPECT_EQ(in.Errors(),
            "statwrd: " + path + " is not an undo journal of statwrd: not an undo journal\n");

  // Empty, or cut inside its head: a run killed as it began the journal,
  // before its first write. Nothing to undo, and nothing failed.
  for (const std::string& begun : {std::string(), journal.substr(0, 5), journal.substr(0, 40)}) {
    WriteFile(path, begun);
    in.NewPlatform();
    EXPECT_EQ(in.Undo(), 0) << begun.size() << in.Errors();
    EXPECT_EQ(in.Errors(), "");
    EXPECT_NE(in.Lines().find("before it wrote anything: there is nothing to undo."),
              std::string::npos)
        << in.Lines();
    EXPECT_TRUE(ReadFile(players()) == after);
    in.NewPlatform();
    EXPECT_EQ(in.Undo("", true), 0);
    EXPECT_NE(in.Lines().find("begun only: the run was stopped before it wrote anything"),
              std::string::npos)
        << in.Lines();
  }
}

// A GameDir pointed at another game's files: the run writes nothing there.
class ForeignFileTest : public UndoTest {
 protected:
  void Refused(const std::string& file, const std::string& reason) {
    WriteFile(players(), file);
    for (bool dry : {true, false}) {
      TreeState start = ReadTree(in.root());
      in.NewPlatform();
      EXPECT_EQ(dry ? in.DryRun() : in.Run(), 1) << dry;
      EXPECT_EQ(Slashes(in.Errors()), "statwrd: " + Slashes(players()) +
                                          " does not look like the game's player file: " + reason +
                                          "\n")
          << dry;
      EXPECT_NE(Slashes(in.Lines())
                    .find("  The File: " + Slashes(players()) +
                          " does not look like the game's player file.\n"
                          "  Nothing was changed."),
                std::string::npos)
          << in.Lines();
      EXPECT_TRUE(ReadFile(players()) == file) << dry;
      // Only the log tells of it; nothing else is made or changed.
      // (The directories of the locks the run took show as changed.)
      std::string changes = TreeChanges(start, ReadTree(in.root()));
      EXPECT_EQ(changes,
                dry ? "" : "changed game\nchanged logs\nchanged prog\nnew logs/STATWRD.LOG\n")
          << dry;
      unlink((in.logs() + "STATWRD.LOG").c_str());
    }
  }
};

TEST_F(ForeignFileTest, RandomBytesAreRefusedWithEveryByteUnchanged) {
  std::mt19937 rng(7);
  std::string file(236 * 400 + 17, '\0');
  for (char& c : file) c = static_cast<char>(rng());
  Refused(file, "277 of 277 records have a level outside 1-12");
}

// Another game's 236-byte records: a zero-ended name, 32-bit counters, and
// where our level is, its character class 1 to 5, so the level alone
// would pass.
TEST_F(ForeignFileTest, RecordsOfAnotherGameAreRefused) {
  std::string file;
  for (int i = 0; i < 60; ++i) {
    std::string record(236, '\0');
    std::string name = "Knight " + std::to_string(i);
    record.replace(0, name.size(), name);
    for (int at = 40; at + 4 <= 236; at += 4) {
      uint32_t value = static_cast<uint32_t>(i * 1000 + at * 37);
      for (int b = 0; b < 4; ++b) record[at + b] = static_cast<char>(value >> (8 * b));
    }
    PutLe16(record, 127, i % 5 + 1);
    file += record;
  }
  Refused(file, "60 of 60 records have a name that is not 1 to 20 printable characters");
}

// Every read-ahead block (277 records) is judged before the walk reaches
// it; one of which more than half break the layout stops the run there,
// before its first row or write. Each case is run for real after a dry run
// that must say the same.
TEST_F(ForeignFileTest, EveryBlockIsJudgedBeforeItsFirstRowOrWrite) {
  TestPlayer cheater = Installation::Cheater(), good = cheater, damaged = cheater;
  good.hit_points_max = 20;
  damaged.level = 99;
  TestPlayer minus_one = cheater;
  minus_one.strength = -1;  // 65535, an overflow the checks leave alone
  std::mt19937 rng(27);
  auto random_records = [&](long n) {
    std::string bytes(236 * static_cast<size_t>(n), '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    return bytes;
  };
  // A file of n records, each 'c' a cheater (one violation), 'g' a player
  // with nothing to lower, 'd' damaged (level 99, and over the maximum),
  // 'm' a cheater with strength 65535.
  auto file_of = [&](long n, const std::function<char(long)>& kind) {
    std::string bytes;
    for (long i = 0; i < n; ++i) {
      char k = kind(i);
      bytes += PlayerBytes(k == 'c' ? cheater : k == 'g' ? good : k == 'm' ? minus_one : damaged);
    }
    return bytes;
  };
  // Every tenth record damaged; the last good one a cheater, so that the
  // last block is written to.
  auto every_tenth = [](long n) {
    long last_good = (n - 1) % 10 == 9 ? n - 2 : n - 1;
    return [=](long i) { return i % 10 == 9 ? 'd' : i == last_good ? 'c' : 'g'; };
  };
  struct Case {
    const char* what;
    std::string file;
    long refused_at;  // the first record not written; -1: accepted
    long lowered;     // records lowered
    std::string reason;
  } cases[] = {
      {"277 players, then 19,723 random records",
       file_of(277, [](long) { return 'c'; }) + random_records(19723), 277, 277,
       "277 of the 277 records #277 to #553 have a level outside 1-12"},
      {"random bytes whole", random_records(20000), 0, 0,
       "277 of 277 records have a level outside"},
      {"28 damaged among the first 277", file_of(600, [](long i) { return i < 28 ? 'd' : 'c'; }),
       -1, 572, ""},
      {"every tenth damaged, 1 record", file_of(1, every_tenth(1)), -1, 1, ""},
      {"every tenth damaged, 276", file_of(276, every_tenth(276)), -1, 1, ""},
      {"every tenth damaged, 277", file_of(277, every_tenth(277)), -1, 1, ""},
      {"every tenth damaged, 278", file_of(278, every_tenth(278)), -1, 1, ""},
      {"every tenth damaged, 200,000", file_of(200000, every_tenth(200000)), -1, 1, ""},
      {"30 players with strength 65535", file_of(30, [](long) { return 'm'; }), -1, 30, ""},
      {"20 damaged of 40", file_of(40, [](long i) { return i % 2 ? 'c' : 'd'; }), -1, 20, ""},
      {"20 damaged of 199", file_of(199, [](long i) { return i % 9 || i >= 180 ? 'c' : 'd'; }), -1,
       179, ""},
      {"20 damaged of 39", file_of(39, [](long i) { return i < 20 ? 'd' : 'c'; }), 0, 0,
       "20 of 39 records have a level outside 1-12"},
  };
  for (const Case& c : cases) {
    WriteFile(players(), c.file);
    unlink((in.logs() + "STATWRD.LOG").c_str());
    std::string errors;
    for (bool dry : {true, false}) {
      in.NewPlatform();
      int code = dry ? in.DryRun() : in.Run();
      if (!dry) {
        EXPECT_EQ(in.Errors(), errors) << c.what << ": the dry run said otherwise";
      }
      errors = in.Errors();
      EXPECT_EQ(code, c.refused_at < 0 ? 0 : 1) << c.what << " " << dry;
    }
    std::string after = ReadFile(players());
    ASSERT_EQ(after.size(), c.file.size()) << c.what;
    long records = static_cast<long>(c.file.size() / 236);
    long lowered = 0;
    for (long i = 0; i < records; ++i) lowered += Record(after, i) != Record(c.file, i);
    EXPECT_EQ(lowered, c.lowered) << c.what;
    if (c.refused_at < 0) {
      EXPECT_EQ(errors, "") << c.what;
      continue;
    }
    EXPECT_NE(errors.find(" does not look like the game's player file: " + c.reason),
              std::string::npos)
        << c.what << "\n"
        << errors;
    // The blocks before it corrected, nothing from it on written.
    EXPECT_TRUE(after.compare(236 * c.refused_at, std::string::npos, c.file, 236 * c.refused_at) ==
                0)
        << c.what;
    std::string log = ReadFile(in.logs() + "STATWRD.LOG");
    std::string from =
        c.refused_at == 0 ? "" : " from player #" + std::to_string(c.refused_at) + " on";
    EXPECT_NE(log.find(" nothing" + from + " was changed."), std::string::npos) << c.what;
    EXPECT_NE(in.Lines().find("  Nothing" + from + " was changed. Please correct"),
              std::string::npos)
        << c.what;
    size_t rows = 0;
    for (size_t at = 0; (at = log.find("PN#", at)) != std::string::npos; ++at) ++rows;
    EXPECT_EQ(rows, static_cast<size_t>(c.refused_at)) << c.what << ": rows logged";
    // The journal covers what was written.
    in.NewPlatform();
    in.Undo();
    EXPECT_TRUE(ReadFile(players()) == c.file) << c.what << ": " << in.Lines();
  }
}

}  // namespace
}  // namespace warden
