// The checker's failures on POSIX: its files replaced by symlinks, to
// nowhere or to another place; the descriptors a stopped run leaves.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <utility>

#include <gtest/gtest.h>

#include "checker/checker_failures_testing.h"
#include "checker/checker_run.h"
#include "files/file_system.h"
#include "tests/faulty_file_system.h"
#include "tests/installation.h"

namespace warden {
namespace {

// Puts a link at the name error.log before the run, then checks both ends of it: the file it
// points to keeps its text, and the name itself ends up as a regular file holding the message.
TEST_F(CheckerFailureTest, ErrorLogSymlinkIsReplacedNotFollowed) {
  WriteFile(in.root() + "victim", "keep me");
  ASSERT_EQ(symlink((in.root() + "victim").c_str(), (in.root() + "error.log").c_str()), 0);
  // A missing player file is what makes the run write error.log at all.
  ASSERT_EQ(unlink((in.game() + "PLAYER.DAT").c_str()), 0);
  EXPECT_EQ(in.Run(), 1);
  EXPECT_EQ(ReadFile(in.root() + "victim"), "keep me");
  // lstat looks at the name itself. stat would follow a link left in place and report the regular
  // file behind it, so the check below would pass wrongly.
  struct stat st;
  ASSERT_EQ(lstat((in.root() + "error.log").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(ReadFile(in.root() + "error.log"), in.game() + "player.dat Did Not Exist!\r\n");
}

// The name is present but leads to a directory, so this takes another path than a missing player
// file: a different console message, with the player file's lock gone and the settings not saved.
TEST_F(CheckerFailureTest, PlayerFileThatCannotBeOpened) {
  ASSERT_EQ(unlink((in.game() + "PLAYER.DAT").c_str()), 0);
  MakeDir(in.root() + "elsewhere");
  ASSERT_EQ(symlink((in.root() + "elsewhere").c_str(), (in.game() + "PLAYER.DAT").c_str()), 0);
  EXPECT_EQ(in.Run(), 1);
  EXPECT_EQ(Line(1), "  The File: " + in.game() + "player.dat could not be found.");
  EXPECT_EQ(Line(2), "  Please correct this then try again!!");
  EXPECT_FALSE(Exists(in.game() + "PLAYER.DAX"));
  EXPECT_EQ(ReadFile(in.prog() + "STATWRD.DAT"), settings_before);
}

// A dangling link leaves the template's name in the directory but nothing to open. Unlike a
// template with no entry at all, which stops the run before the write-back, this costs only the
// warning: no mail is made, the record is still corrected, and the exit code is 1.
TEST_F(CheckerFailureTest, UnreadableTemplateSkipsTheWarningAndEndsWithOne) {
  ASSERT_EQ(unlink((in.prog() + "WARNMSG.DAT").c_str()), 0);
  ASSERT_EQ(symlink((in.root() + "gone").c_str(), (in.prog() + "WARNMSG.DAT").c_str()), 0);
  EXPECT_EQ(in.Run(), 1);
  EXPECT_EQ(Line(5), "File " + in.prog() + "WARNMSG.DAT is missing");
  EXPECT_FALSE(Exists(in.game() + "MAIL0.DAT"));
  // The cheater's maximum of 70 is over the 50 allowed at level 1. The expected record has the
  // current hit points lowered along with the maximum, and every other byte as it was.
  TestPlayer fixed = Installation::Cheater();
  fixed.hit_points_max = fixed.hit_points = 50;
  EXPECT_EQ(ReadFile(in.game() + "PLAYER.DAT"), PlayerBytes(fixed));
  EXPECT_EQ(Locks(), none);
  EXPECT_NE(ReadFile(in.prog() + "STATWRD.DAT"), settings_before);  // the run finished: dated
}

// The news comes after the walk, so the failure shows late in the console output. The locks must
// still be released, and the settings must stay byte for byte the same, which means the run's date
// is not saved.
TEST_F(CheckerFailureTest, NewsFileThatCannotBeOpened) {
  MakeDir(in.root() + "elsewhere");
  ASSERT_EQ(symlink((in.root() + "elsewhere").c_str(), (in.game() + "LOGNOW.TXT").c_str()), 0);
  EXPECT_EQ(in.Run(), 1);
  EXPECT_EQ(Line(8), "  Unable to open/create file: " + in.game() + "LOGNOW.TXT.");
  EXPECT_EQ(Line(9), "  Please correct and try again.");
  EXPECT_EQ(in.console().lines().size(), 10u);
  EXPECT_EQ(Locks(), none);
  EXPECT_EQ(ReadFile(in.prog() + "STATWRD.DAT"), settings_before);
}

// Each failure message keeps its text on standard output and gets one
// line on standard error: the path as it is on disk, in Linux form, and
// what to do.
TEST(CheckerFailureLines, EveryFailureMessageHasALineOnStandardError) {
  using Setup = std::function<void(Installation&)>;
  // Shared end of the two lines for a player file that is not found. It starts with the colon
  // because it is joined straight onto the path.
  const std::string player_hint =
      ": set the game directory (the one that holds PLAYER.DAT) with ward-cfg, key 1 of its "
      "general settings\n";
  // Each setup breaks one thing in an installation that is already written out, so a setup that
  // changes the settings has to write them again.
  struct Case {
    const char* what;
    Setup setup;
    std::string line;  // PROG, GAME and ROOT stand for the directories
  } cases[] = {
      {"no settings file",
       [](Installation& in) { ASSERT_EQ(unlink((in.prog() + "STATWRD.DAT").c_str()), 0); },
       "statwrd: no settings file PROGSTATWRD.DAT: run ward-cfg first\n"},
      // The file the game made in lower case is named as it is on disk.
      {"no player file, a directory spelt otherwise",
       [](Installation& in) {
         // The settings say GAME while the disk has Game, and the expected line must show the
         // disk's spelling.
         ASSERT_EQ(unlink((in.game() + "PLAYER.DAT").c_str()), 0);
         std::filesystem::rename(in.game(), in.root() + "Game");
         in.settings.SetGameDir(in.root() + "GAME\\");
         in.WriteSettings();
       },
       "statwrd: no file ROOTGame/PLAYER.DAT" + player_hint},
      {"a DOS game directory",
       [](Installation& in) {
         // No directory here matches a drive letter, so the expected path keeps its backslashes as
         // typed.
         in.settings.SetGameDir("C:\\LORD\\");
         in.WriteSettings();
       },
       "statwrd: no file C:\\LORD\\PLAYER.DAT" + player_hint},
      {"the player file cannot be opened",
       [](Installation& in) {
         ASSERT_EQ(unlink((in.game() + "PLAYER.DAT").c_str()), 0);
         MakeDir(in.root() + "elsewhere");
         ASSERT_EQ(symlink((in.root() + "elsewhere").c_str(), (in.game() + "PLAYER.DAT").c_str()),
                   0);
       },
       "statwrd: cannot open GAMEPLAYER.DAT: a symbolic link, not followed: it could point this "
       "run at another user's file (error 5); the player file and the game directory must be "
       "writable by you\n"},
      {"no template",
       [](Installation& in) { ASSERT_EQ(unlink((in.prog() + "WARNMSG.DAT").c_str()), 0); },
       "statwrd: no warning template PROGWARNMSG.DAT: put one there (the sample WARNMSG.DAT comes "
       "with the programs); the run stopped before it wrote this player's record back\n"},
      {"the template a directory",
       [](Installation& in) {
         // The odd capitals show that the template is found whatever its case and reported as it
         // is spelt on disk.
         ASSERT_EQ(unlink((in.prog() + "WARNMSG.DAT").c_str()), 0);
         MakeDir(in.prog() + "WarnMsg.Dat");
       },
       "statwrd: PROGWarnMsg.Dat is a directory, not a file: put the warning template there\n"},
      {"the news file cannot be opened",
       [](Installation& in) { MakeDir(in.game() + "LOGNOW.TXT"); },
       "statwrd: cannot create GAMELOGNOW.TXT: Is a directory (error 5); the news was not written "
       "and the run's date not saved; LOGNOW.TXT and the game directory must be writable by "
       "you\n"},
  };
  // The current directory belongs to the whole process, so it is put back after each case.
  std::filesystem::path old_cwd = std::filesystem::current_path();
  for (const Case& c : cases) {
    // The installation of the fixture, one for each case.
    Installation in;
    in.TurnOnLogAndNews();
    in.WriteSettings();
    in.WriteTemplate("1hit points |OH to |CH\r\n");
    in.WritePlayers({Installation::Cheater()});
    std::filesystem::current_path(in.root());  // error.log goes there
    c.setup(in);
    std::string want = c.line;
    // The pairs are copied, so dir can be changed. Matching is case-sensitive: GAME is replaced,
    // but the Game in ROOTGame stays.
    for (auto [key, dir] : {std::pair<std::string, std::string>{"PROG", in.prog()},
                            {"GAME", in.game()},
                            {"ROOT", in.root() + "/"}}) {
      // Drops a doubled slash: root() already ends in one, so "/tmp/x/" plus "/" is cut back to
      // "/tmp/x/".
      if (dir.size() > 1 && dir[dir.size() - 2] == '/') dir.pop_back();
      for (size_t at; (at = want.find(key)) != std::string::npos;)
        want.replace(at, key.size(), dir);
    }
    in.NewPlatform();
    EXPECT_EQ(in.Run(), 1) << c.what << "\n" << in.Lines();
    EXPECT_EQ(in.console().errors(), want) << c.what;
    std::filesystem::current_path(old_cwd);
  }
}

// A save of the settings that fails: the message, and what failed.
TEST_F(CheckerFailureTest, AFailedSaveOfTheSettingsSaysWhatFailed) {
  // Only the first matching rename fails. The new settings reach their final name by that rename,
  // so the old file survives; EROFS appears in the message as the system's text and as error 150.
  FaultyFileSystem fs(TestFileSystem());
  fs.Inject({FaultyFileSystem::Op::kRename, "STATWRD.DAT", 1, false, EROFS});
  in.UseFileSystem(fs);
  EXPECT_EQ(in.Run(), 1);
  EXPECT_EQ(in.console().errors(), "statwrd: cannot replace " + in.prog() +
                                       "STATWRD.DAT: Read-only file system (error 150); the "
                                       "settings file is left as it was; its directory must be "
                                       "writable by you\n");
  // The fixture's installation outlives the local fs, so it gets a new platform while fs still
  // exists.
  in.NewPlatform();
}

// The descriptors this process has open.
int OpenDescriptors() {
  // The listing's own descriptor is counted too, so only the difference between two calls means
  // anything.
  int n = 0;
  for (const std::string& name : Entries("/proc/self/fd/")) n += name != ".";
  return n;
}

TEST_F(CheckerFailureTest, AStoppedRunLeavesNoDescriptorOpen) {
  // Stopped with the log and the player file open; the run's files close
  // themselves as the stop unwinds, and the directories go with the Files
  // that held them.
  ASSERT_EQ(unlink((in.prog() + "WARNMSG.DAT").c_str()), 0);
  // Counted before the file system is built, so that whatever it opens and fails to close shows up
  // in the second count.
  int before = OpenDescriptors();
  {
    // A file system of this test's own, so that its end at the closing brace comes before the
    // second count.
    PosixFileSystem fs{TestWatches()};
    in.UseFileSystem(fs);
    EXPECT_EQ(in.Run(), 1);
    in.NewPlatform();
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
}  // namespace warden
