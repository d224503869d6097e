// A run taken back: the journal each writing run leaves, statwrd --undo
// and its dry run and list, and a player file that is not the game's,
// refused before anything is written. End to end, in-process, on real
// files in a scratch installation.
#include "checker/undo_run.h"

#include <stdio.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>

#include <gtest/gtest.h>

#include "checker/undo_journal.h"
#include "host/break_flag.h"
#include "host/shared_install.h"
#include "tests/faulty_file_system.h"
#include "checker/undo_run_testing.h"
#include "tests/installation.h"

namespace warden {
namespace {

// The user the tests run as, as the lists name a journal's owner.
std::string Me() { return UserName(CurrentUser()); }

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

  // The undo's own journal names the run, which is not undone twice.
  EXPECT_EQ(Entries(undo_dir()), (std::vector<std::string>{"STATWRD-20261222-140509-2.UND",
                                                           "STATWRD-20261222-140509.UND"}));
  in.NewPlatform();
  EXPECT_EQ(in.Undo(), 0) << in.Lines();
  EXPECT_EQ(in.Lines(),
            "The run of 12/22/2026 14:05:09 (STATWRD-20261222-140509) was undone already by "
            "STATWRD-20261222-140509-2: nothing is put back.\n");
  EXPECT_TRUE(ReadFile(players()) == before);
}

// The game plays on after the run: Bob fights (his current hit points
// drop) and earns gold, Cid's charm is raised by the game. The undo puts
// back the statistics the run lowered and keeps everything else.
TEST_F(UndoTest, TheUndoPutsBackStatisticsAndKeepsTheGamesLaterChanges) {
  ASSERT_EQ(in.Run(), 0) << in.Lines();
  std::string now = ReadFile(players());
  std::string bob = Record(now, 0), cid = Record(now, 2);
  PutLe16(bob, 72, 7);      // current hit points, after a fight
  PutLe16(bob, 90, 12345);  // the gold: a field the checker does not own
  PutLe16(cid, 121, 45);    // charm, a statistic the run had lowered
  PutLe16(cid, 127, 3);     // and his level
  now.replace(0, 236, bob);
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
            std::string::npos)
      << dry;

  in.NewPlatform();
  EXPECT_EQ(in.Undo(), 1);
  std::string after = ReadFile(players());
  // Bob: his maximum, strength and kids as before the run; the hit points
  // and the gold the game gave him since stay.
  std::string want_bob = Record(before, 0);
  PutLe16(want_bob, 72, 7);
  PutLe16(want_bob, 90, 12345);
  EXPECT_TRUE(Record(after, 0) == want_bob);
  // Cid: the game's charm and level stay.
  EXPECT_TRUE(Record(after, 2) == cid);
  for (int n : {1, 3, 4}) EXPECT_TRUE(Record(after, n) == Record(before, n)) << n;
  EXPECT_NE(in.Lines().find("  PN#:   2  NAME:                  Cid  kept: changed since the run "
                            "(charm)\n"),
            std::string::npos)
      << in.Lines();
  EXPECT_NE(in.Lines().find("  Put back 2 records, kept 1, 0 already as before the run.\n"),
            std::string::npos);
  EXPECT_EQ(Slashes(in.Errors()),
            "statwrd: 1 record of " + Slashes(players()) +
                " was kept as it is (changed since the run, or gone): PN# 2\n");
  EXPECT_NE(
      ReadFile(in.logs() + "STATWRD.LOG").find("Cid\xB3KEPT: CHANGED SINCE THE RUN (CHARM)\r\n"),
      std::string::npos);

  // Bob's maximum raised by the game since, his strength not: the strength
  // goes back, the maximum and the hit points tied to it stay, and are named.
  ASSERT_EQ(RunAt(20), 0);
  now = ReadFile(players());
  bob = Record(now, 0);
  PutLe16(bob, 78, 60);
  now.replace(0, 236, bob);
  WriteFile(players(), now);
  in.NewPlatform();
  EXPECT_EQ(in.Undo(), 1);
  std::string put_back = Record(ReadFile(players()), 0);
  std::string want = bob;
  PutLe16(want, 119, 150);  // the strength before
  PutLe16(want, 210, 9);    // the kids before
  EXPECT_TRUE(put_back == want);
  EXPECT_NE(in.Lines().find("  PN#:   0  NAME:                  Bob  put back; kept, changed "
                            "since the run: hit points\n"),
            std::string::npos)
      << in.Lines();
}

// The journal must be of the player file the settings lead to now: its
// GameDir, and the file itself (device, inode). A journal of the right
// owner naming another is refused, and nothing is written anywhere.
TEST_F(UndoTest, AJournalOfAnotherGameDirOrPlayerFileIsRefused) {
  ASSERT_EQ(in.Run(), 0);
  std::string corrected = ReadFile(players());
  std::string right = in.root() + "right/";
  MakeDir(right);
  WriteFile(right + "PLAYER.DAT", corrected);
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::string error;
    std::string changes;  // the directories of the locks taken
  } cases[] = {
      {"the settings name another game directory",
       [&] {
         in.settings.SetGameDir(right);
         in.WriteSettings();
       },
       undo_dir() + "STATWRD-20261222-140509.UND names the game directory " + in.game() + ", not " +
           right + " of the settings: not applied\n",
       "changed prog\n"},
      {"the player file was replaced",
       [&] {
         in.settings.SetGameDir(in.game());
         in.WriteSettings();
         // Made while the old one still exists, so it cannot get its inode.
         WriteFile(in.game() + "copy", corrected);
         std::error_code error;
         std::filesystem::rename(in.game() + "copy", players(), error);
         ASSERT_FALSE(error) << error.message();
       },
       undo_dir() + "STATWRD-20261222-140509.UND was written to the player file of device ",
       "changed game\nchanged prog\n"},
  };
  for (const Case& c : cases) {
    c.arrange();
    TreeState start = ReadTree(in.root());
    in.NewPlatform();
    EXPECT_EQ(in.Undo(), 1) << c.what;
    EXPECT_EQ(Slashes(in.Errors()).find(Slashes("statwrd: " + c.error)), 0u)
        << c.what << in.Errors();
    EXPECT_EQ(TreeChanges(start, ReadTree(in.root())), c.changes) << c.what;
    EXPECT_TRUE(ReadFile(players()) == corrected) << c.what;
  }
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

// statwrd --last through a week of nights: none yet, a run that finished,
// the same run undone, a night that corrected nothing (no journal: the
// date in STATWRD.DAT is later than the newest journal), and a run
// stopped by Ctrl-C. Exit 0 only when the newest run finished.
TEST_F(UndoTest, LastTellsTheNewestRunAndExitsZeroOnlyWhenItFinished) {
  std::string cut = " by " + Me() + ", finished: 3 records, 5 violations in " +
                    HostShown(players()) + "; cut Bob, Cid and Dee";
  auto at_day = [&](int day) {
    in.NewPlatform();
    DateTime t = TestDate();
    t.day = day;
    in.clock().set(t);
  };
  in.NewPlatform();
  EXPECT_EQ(in.Last(), 1);
  EXPECT_EQ(in.Lines(),
            "Last run: none yet (no undo journal, and STATWRD.DAT holds no run date); "
            "STATWRD.DAT holds no run date\n");

  at_day(22);
  ASSERT_EQ(in.Run(), 0);
  in.NewPlatform();
  EXPECT_EQ(in.Last(), 0);
  EXPECT_EQ(in.Lines(), "Last run: STATWRD-20261222-140509 12/22/2026 14:05:09" + cut +
                            "; STATWRD.DAT: last run 12/22/2026\n");

  in.NewPlatform();
  ASSERT_EQ(in.Undo(), 0);
  in.NewPlatform();
  EXPECT_EQ(in.Last(), 0);
  EXPECT_NE(
      in.Lines().find(", finished, undone on 12/22/2026 14:05:09 by STATWRD-20261222-140509-2: "
                      "3 records"),
      std::string::npos)
      << in.Lines();

  at_day(23);
  in.WritePlayers({TestPlayer{}});
  ASSERT_EQ(in.Run(), 0);
  in.NewPlatform();
  EXPECT_EQ(in.Last(), 0);
  EXPECT_EQ(in.Lines(),
            "Last run: 12/23/2026, finished: nothing corrected (no undo journal of it); "
            "STATWRD.DAT: last run 12/23/2026\n");

  // Ctrl-C once the third player's warning is being sent: two records
  // written, the journal without its closing mark, the date not stamped.
  at_day(24);
  in.WritePlayers(Players());
  FaultyFileSystem fs(TestFileSystem());
  fs.after_call = [](FaultyFileSystem::Op op, const std::string& name) {
    // In any letter case: where names ignore case (Windows) the mail file
    // of an earlier run opens by the spelling asked first.
    if (op == FaultyFileSystem::Op::kOpen && UpperName(name).find("MAIL4.DAT") != std::string::npos)
      RequestBreak();
  };
  in.UseFileSystem(fs);
  in.clock().set(DateTime{2026, 12, 24, 4, 14, 5, 9});
  EXPECT_EQ(in.Run(), 255);  // not ASSERT: the platform must not outlive fs
  ClearBreak();
  in.NewPlatform();
  EXPECT_EQ(in.Last(), 1);
  EXPECT_EQ(in.Lines(), "Last run: STATWRD-20261224-140509 12/24/2026 14:05:09 by " + Me() +
                            ", stopped before its end: 3 records, 5 violations in " +
                            HostShown(players()) +
                            "; cut Bob, Cid and Dee; STATWRD.DAT: last run 12/23/2026\n");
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
  EXPECT_NE(list.find("\n  1  STATWRD-20261222-140514-2  12/22/2026 14:05:14 by " + Me() +
                      ", finished: 3 records, 5 violations in " + Slashes(players()) +
                      "; cut Bob, Cid and Dee\n  2  STATWRD-20261222-140514  "),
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
  std::vector<std::string> runs = Entries(undo_dir());

  for (const char* name : {"1", "statwrd-20261222-140502", "STATWRD-20261222-140502.UND"}) {
    in.NewPlatform();
    EXPECT_EQ(in.Undo(name), 0) << name << in.Errors();
    EXPECT_TRUE(ReadFile(players()) == first) << name;
    // The undo's journal goes, so the run can be undone again.
    for (const std::string& journal : Entries(undo_dir()))
      if (std::find(runs.begin(), runs.end(), journal) == runs.end())
        unlink((undo_dir() + journal).c_str());
    WriteFile(players(), second);
  }
  // The older run: Cid is as it left him and goes back. Bob's and Dee's
  // maxima were lowered again by the newer run since, and stay; what else
  // the older run lowered goes back.
  in.NewPlatform();
  EXPECT_EQ(in.Undo("2"), 1);
  std::string after = ReadFile(players());
  EXPECT_TRUE(Record(after, 2) == Record(before, 2));
  EXPECT_TRUE(Record(after, 1) == Record(second, 1));
  std::string bob = Record(second, 0);
  PutLe16(bob, 119, 150);
  PutLe16(bob, 210, 9);
  EXPECT_TRUE(Record(after, 0) == bob);
  std::string dee = Record(second, 4);
  PutLe16(dee, 107, 11);
  EXPECT_TRUE(Record(after, 4) == dee);
  in.NewPlatform();
  EXPECT_EQ(in.Undo("4"), 1);
  EXPECT_EQ(in.Errors(), "statwrd: no undo journal 4 in " + undo_dir() +
                             " (statwrd --undo --list shows them)\n");
}

// Run A, undo A, run B lowers the same records again: undoing A again
// must not put back B's corrections. An undo's own journal undoes the
// undo, after which A counts as not undone.
TEST_F(UndoTest, AnUndoCanBeUndoneAndARunIsNeverUndoneTwice) {
  ASSERT_EQ(RunAt(1), 0);
  std::string corrected = ReadFile(players());
  in.NewPlatform();
  ASSERT_EQ(in.Undo(), 0) << in.Errors();
  ASSERT_TRUE(ReadFile(players()) == before);
  std::vector<std::string> journals = Entries(undo_dir());
  ASSERT_EQ(journals.size(), 2u);  // the run's and the undo's
  const std::string run_a = "STATWRD-20261222-140501", undo_a = "STATWRD-20261222-140509";

  // The undo undone: A's corrections are back, and A may be undone again.
  in.NewPlatform();
  EXPECT_EQ(in.Undo(undo_a), 0) << in.Errors();
  EXPECT_TRUE(ReadFile(players()) == corrected);
  EXPECT_NE(in.Lines().find("Undo of the undo of 12/22/2026 14:05:09"), std::string::npos)
      << in.Lines();
  in.NewPlatform();
  EXPECT_EQ(in.Undo(run_a), 0) << in.Errors();
  EXPECT_TRUE(ReadFile(players()) == before);

  // B lowers the same records again; A stays undone.
  ASSERT_EQ(RunAt(30), 0);
  ASSERT_TRUE(ReadFile(players()) == corrected);
  in.NewPlatform();
  EXPECT_EQ(in.Undo(run_a), 0);
  // undone by the third undo: the first was undone by the second.
  EXPECT_NE(in.Lines().find("(" + run_a + ") was undone already by STATWRD-20261222-140509-3:"),
            std::string::npos)
      << in.Lines();
  EXPECT_TRUE(ReadFile(players()) == corrected);
  in.NewPlatform();
  EXPECT_EQ(in.Undo("", true), 0);
  // Who ran each, how it ended, what it did; an undo names the run it undid.
  EXPECT_NE(in.Lines().find("  " + run_a + "  12/22/2026 14:05:01 by " + Me() +
                            ", finished, undone on 12/22/2026 "
                            "14:05:09 by STATWRD-20261222-140509-3: 3 records, 5 violations in " +
                            HostShown(players()) + "; cut Bob, Cid and Dee\n"),
            std::string::npos)
      << in.Lines();
  EXPECT_NE(in.Lines().find("  STATWRD-20261222-140509-3  12/22/2026 14:05:09 by " + Me() +
                            ", finished: "
                            "undo of " +
                            run_a + ", 3 records put back in " + HostShown(players()) + "\n"),
            std::string::npos)
      << in.Lines();
}

// A journal cut at each boundary between its parts (a stopped run, or cut
// by its owner): the whole entries are put back, the rest stays, and the
// undo says that the journal ends early. Cut inside its head, or a byte
// flipped: nothing is put back unless --partial says so.
TEST_F(UndoTest, AJournalCutOrDamagedPutsBackOnlyWhatItHoldsWhole) {
  ASSERT_EQ(in.Run(), 0);
  std::string corrected = ReadFile(players());
  std::string path = undo_dir() + "STATWRD-20261222-140509.UND";
  std::string journal = ReadFile(path);
  Journal read;
  std::string error;
  ASSERT_TRUE(DecodeJournal(journal, &read, &error)) << error;
  ASSERT_EQ(read.entries.size(), 3u);  // Bob, Cid, Dee
  std::vector<size_t> ends = {EncodeHead(read.head).size()};
  for (const JournalEntry& e : read.entries) ends.push_back(ends.back() + EncodeEntry(e).size());
  const int records[] = {0, 2, 4};

  struct Case {
    std::string what;
    std::string bytes;
    bool partial;
    std::vector<int> put_back;
    std::string error;  // the start of the line on standard error
  };
  std::vector<Case> cases;
  for (size_t whole = 0; whole < ends.size(); ++whole) {
    std::vector<int> back(records, records + whole);
    cases.push_back({"cut after " + std::to_string(whole) + " entries",
                     journal.substr(0, ends[whole]), false, back, path + " ends early"});
  }
  for (size_t cut : {size_t{0}, size_t{5}, size_t{40}, ends[0] - 1})
    cases.push_back({"cut inside the head at " + std::to_string(cut),
                     journal.substr(0, cut),
                     true,
                     {},
                     path + " ends inside its head"});
  std::string flipped = journal;
  flipped[ends[1] + 20] ^= 0x04;  // inside Cid's record
  cases.push_back({"a byte of entry 2 flipped",
                   flipped,
                   false,
                   {},
                   path + ": entry 2 of 3 fails its checksum; nothing put back"});
  cases.push_back({"a byte of entry 2 flipped, --partial",
                   flipped,
                   true,
                   {0, 4},
                   path + ": entry 2 of 3 fails its checksum; only its good entries"});
  cases.push_back({"not a journal",
                   "not a journal",
                   true,
                   {},
                   path + " is not an undo journal this statwrd applies: not an undo journal"});

  for (const Case& c : cases) {
    WriteFile(players(), corrected);
    for (const std::string& name : Entries(undo_dir())) unlink((undo_dir() + name).c_str());
    WriteFile(path, c.bytes);
    in.NewPlatform();
    UndoRequest request;
    request.partial = c.partial;
    EXPECT_EQ(in.Undo(request), 1) << c.what;
    EXPECT_NE(in.Errors().find("statwrd: " + c.error), std::string::npos) << c.what << "\n"
                                                                          << in.Errors();
    std::string after = ReadFile(players());
    for (int n = 0; n < 5; ++n) {
      bool back = std::find(c.put_back.begin(), c.put_back.end(), n) != c.put_back.end();
      EXPECT_TRUE(Record(after, n) == Record(back ? before : corrected, n))
          << c.what << ": record " << n;
    }
  }
  // What a cut journal says on the console.
  WriteFile(players(), corrected);
  for (const std::string& name : Entries(undo_dir())) unlink((undo_dir() + name).c_str());
  WriteFile(path, journal.substr(0, ends[2]));
  in.NewPlatform();
  EXPECT_EQ(in.Undo(), 1);
  EXPECT_NE(in.Lines().find("  The journal ends early, without its closing mark"),
            std::string::npos)
      << in.Lines();
  in.NewPlatform();
  EXPECT_EQ(in.Undo("", true), 0);
  EXPECT_NE(in.Lines().find(" by " + Me() + ", stopped before its end, undone on "),
            std::string::npos)
      << in.Lines();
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
