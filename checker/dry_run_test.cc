// statwrd --dry-run: the walk, table and total of a real run, and what the
// warning template would send, with every file of the installation and the
// game left as it was (names, bytes, inodes, times) and no lock taken.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "checker/checker_run.h"
#include "tests/installation.h"

namespace warden {
namespace {

// Heads a dry run's output; with this text taken off the front, the rest can be held against the
// real run's lines.
const std::string kNotice =
    "DRY RUN: nothing is changed. The table below shows what a run would do.\n";

// Four players cover the outcomes: Ann and Bob break limits, Cal has his on_now byte set and Dee
// is exempt. Three corrections are due: Ann's hit points and kids, and Bob's strength.
class DryRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With the log and the news on, a real run has those files to write as well, so the dry run
    // has more to leave alone.
    in.TurnOnLogAndNews();
    for (int s = 0; s < kStatisticCount; ++s) in.settings.CheckFlag(static_cast<Statistic>(s)) = 1;
    in.settings.CheckFlag(kUserFights) = 0;
    // The entry is in lower case while the player is "Dee"; the expected single hit points
    // correction, Ann's, holds only if the two match.
    in.settings.SetExemptPlayer(3, "dee");
    in.WriteSettings();
    // Two lines begin with 1 and a blank one stands between them; the report expects three for hit
    // points. No line begins with 5, so Ann's kids are lowered without a warning.
    in.WriteTemplate("; comment\r\n1hp |OH to |CH\r\n\r\n1hp again\r\n3str |OS\r\n2def\r\n");
    TestPlayer ann, bob, cal, dee;
    ann.name = "Ann";
    ann.hit_points_max = 300;
    ann.kids = 9;
    bob.name = "Bob";
    bob.strength = 500;
    bob.user_fights = 99;  // not checked
    cal.name = "Cal";
    cal.on_now = 1;
    cal.hit_points_max = 999;
    dee.name = "Dee";
    dee.hit_points_max = 999;
    in.WritePlayers({ann, bob, cal, dee});
    // error.log would go to the current directory, which is in the tree.
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    old_cwd = here;
    ASSERT_EQ(chdir(in.root().c_str()), 0);
  }
  // The working directory belongs to the whole process, so a later test would otherwise start
  // inside this test's tree.
  void TearDown() override { ASSERT_EQ(chdir(old_cwd.c_str()), 0); }

  // The heading holds the installation's own path, so it is put together at run time; only the
  // rows are constant.
  std::string Report(const std::string& rows) {
    return "Warning template " + in.prog() + "WARNMSG.DAT, by the first digit of its lines:\n" +
           rows;
  }

  Installation in;
  std::string old_cwd;
};

const char kReportRows[] =
    "  1 hit points     1 to lower, 3 lines in each warning\n"
    "  2 defense        0 to lower, 1 line in each warning\n"
    "  3 strength       1 to lower, 1 line in each warning\n"
    "  4 charm          0 to lower, no line\n"
    "  5 kids           1 to lower, NO LINE: these players get no warning\n"
    "  6 forest fights  0 to lower, no line\n"
    "  7 user fights    not checked\n";

// The dry run goes first on the same installation. As it must change nothing, one snapshot serves
// for both comparisons.
TEST_F(DryRunTest, ChangesNothingAndShowsTheTableOfTheRealRun) {
  TreeState before = ReadTree(in.root());
  EXPECT_EQ(in.DryRun(), 0) << in.Lines();
  EXPECT_EQ(TreeChanges(before, ReadTree(in.root())), "");
  // Waiting for a lock would show as a sleep on the test's clock.
  EXPECT_EQ(in.clock().sleeps(), 0);
  std::string dry = in.Lines();

  // The dry run's lines are copied before this, since Lines() then holds the output of the new
  // platform's run alone.
  in.NewPlatform();
  ASSERT_EQ(in.Run(), 0) << in.Lines();
  // The real run writes all that the dry run left alone.
  EXPECT_EQ(TreeChanges(before, ReadTree(in.root())),
            "changed game\nchanged game/PLAYER.DAT\nchanged logs\nchanged prog\n"
            "changed prog/STATWRD.DAT\nnew game/LOGNOW.TXT\nnew game/MAIL0.DAT\n"
            "new game/MAIL1.DAT\nnew logs/STATWRD.LOG\nnew prog/undo\n"
            "new prog/undo/STATWRD-20261222-140509.UND\n");
  EXPECT_EQ(dry, kNotice + in.Lines() + Report(kReportRows));
  EXPECT_NE(dry.find("MAX_KDS:     9"), std::string::npos) << dry;
  EXPECT_NE(dry.find("Total Violations:   3"), std::string::npos) << dry;
}

TEST_F(DryRunTest, NeitherWaitsForNorTouchesLocksOfOtherPrograms) {
  // A lock's name is the file's with its last letter made X: PLAYER.DAT gives PLAYER.DAX,
  // STATWRD.LOG gives STATWRD.LOX.
  for (const char* lock : {"game/PLAYER.DAX", "game/LOGNOW.TXX", "game/MAIL0.DAX",
                           "prog/STATWRD.DAX", "prog/WARNMSG.DAX", "logs/STATWRD.LOX"})
    WriteFile(in.root() + lock, "");
  TreeState before = ReadTree(in.root());
  EXPECT_EQ(in.DryRun(), 0) << in.Lines();
  EXPECT_EQ(TreeChanges(before, ReadTree(in.root())), "");
  EXPECT_EQ(in.clock().sleeps(), 0);
}

// A dry run of a broken installation says what the real run says, and
// stops where it stops, but leaves no error.log and no lock behind.
TEST_F(DryRunTest, MissingFilesGiveTheRealRunsMessagesAndExitCodes) {
  struct Case {
    const char* what;
    const char* file;
    bool empty;  // emptied, not removed
    int code;
  } cases[] = {
      {"no settings file", "prog/STATWRD.DAT", false, 1},
      {"a short settings file", "prog/STATWRD.DAT", true, 100},
      {"no player file", "game/PLAYER.DAT", false, 1},
  };
  // The cases share one installation, so each first puts back what the one before broke and clears
  // the error.log and locks a real run may have left.
  for (const Case& c : cases) {
    in.WriteSettings();
    in.WritePlayers({Installation::Cheater()});
    for (const std::string& name : Entries(in.root()))
      if (name == "error.log") unlink((in.root() + name).c_str());
    for (const char* lock : {"prog/STATWRD.DAX", "game/PLAYER.DAX"})
      unlink((in.root() + lock).c_str());
    if (c.empty) WriteFile(in.root() + c.file, "");
    else ASSERT_EQ(unlink((in.root() + c.file).c_str()), 0);

    // Taken after the file is removed or emptied, so that the damage itself does not count as a
    // change.
    TreeState before = ReadTree(in.root());
    in.NewPlatform();
    EXPECT_EQ(in.DryRun(), c.code) << c.what;
    EXPECT_EQ(TreeChanges(before, ReadTree(in.root())), "") << c.what;
    std::string dry = in.Lines(), dry_report = in.console().reported();

    in.NewPlatform();
    EXPECT_EQ(in.Run(), c.code) << c.what;
    // No template report follows here: the dry run stops before it gets that far.
    EXPECT_EQ(dry, kNotice + in.Lines()) << c.what;
    EXPECT_EQ(dry_report, in.console().reported()) << c.what;
  }
  // The real run did write its error.log: the dry run's absence of one is
  // no accident of the fixture.
  EXPECT_TRUE(Exists(in.root() + "error.log"));
}

// Only a warning that is due turns an unusable template into exit code 1. For a directory the
// message is the same either way, so the code alone tells the two cases apart.
TEST_F(DryRunTest, ATemplateThatARunCannotUseIsAFailureWhenAWarningIsDue) {
  struct Case {
    const char* what;
    bool cheater;
    bool as_directory;
    int code;
    std::string line;
  } cases[] = {
      {"missing, a warning due", true, false, 1,
       " does not exist: a run stops at the first statistic it lowers.\n"},
      {"missing, nothing to lower", false, false, 0,
       " does not exist (not needed: this run lowers nothing).\n"},
      {"a directory, a warning due", true, true, 1,
       " cannot be read (error 5): no warning would be sent.\n"},
      {"a directory, nothing to lower", false, true, 0,
       " cannot be read (error 5): no warning would be sent.\n"},
  };
  for (const Case& c : cases) {
    std::string name = in.prog() + "WARNMSG.DAT";
    // Clears a file, the directory of an earlier case or nothing at all; unlink would fail on a
    // directory.
    std::filesystem::remove_all(name);
    if (c.as_directory) MakeDir(name);
    TestPlayer player = Installation::Cheater();
    if (!c.cheater) player.hit_points_max = 20;
    in.WritePlayers({player});
    TreeState before = ReadTree(in.root());
    in.NewPlatform();
    EXPECT_EQ(in.DryRun(), c.code) << c.what;
    EXPECT_EQ(TreeChanges(before, ReadTree(in.root())), "") << c.what;
    std::string lines = in.Lines();
    // The search starts at size - 2 to pass over the final newline: in "a\nb\n" it finds the one
    // at 1, and the last line is "b\n".
    std::string last = lines.substr(lines.rfind('\n', lines.size() - 2) + 1);
    EXPECT_EQ(last, "Warning template " + name + c.line) << c.what;
  }
}

TEST_F(DryRunTest, ATemplateWithLinuxLineEndsCountsAsItsDosTwin) {
  in.WriteTemplate("; comment\n1hp |OH to |CH\n\n1hp again\n3str |OS\n2def\n");
  EXPECT_EQ(in.DryRun(), 0);
  std::string lines = in.Lines();
  // Cuts off the notice and the table, leaving the report to be compared to its end.
  EXPECT_EQ(lines.substr(lines.find("Warning template")), Report(kReportRows));
}

}  // namespace
}  // namespace warden
