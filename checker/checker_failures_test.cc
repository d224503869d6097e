// What the checker does when its files are missing or cannot be used: the
// messages, the exit code, what it leaves behind and what it leaves alone.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "checker/checker_run.h"
#include "platform/file_system.h"
#include "tests/installation.h"

namespace warden {
namespace {

class CheckerFailureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    in.TurnOnLogAndNews();
    in.WriteSettings();
    in.WriteTemplate("1hit points |OH to |CH\r\n");
    in.WritePlayers({Installation::Cheater()});
    players_before = ReadFile(in.game() + "PLAYER.DAT");
    settings_before = ReadFile(in.prog() + "STATWRD.DAT");
    // error.log goes to the current directory.
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    old_cwd = here;
    ASSERT_EQ(chdir(in.root().c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(chdir(old_cwd.c_str()), 0); }

  // The lock files in the installation and the game's directory.
  std::vector<std::string> Locks() {
    std::vector<std::string> locks;
    for (const std::string& dir : {in.prog(), in.game(), in.logs()})
      for (const std::string& name : Entries(dir))
        if (name.back() == 'X') locks.push_back(dir + name);
    return locks;
  }
  const std::vector<std::string> none = {};

  std::string Line(size_t i) {
    auto& lines = in.console().lines();
    return i < lines.size() ? lines[i] : "<no line " + std::to_string(i) + ">";
  }

  Installation in;
  std::string players_before, settings_before, old_cwd;
};

TEST_F(CheckerFailureTest, MissingSettingsFile) {
  ASSERT_EQ(unlink((in.prog() + "STATWRD.DAT").c_str()), 0);
  EXPECT_EQ(in.Run(), 1);
  EXPECT_EQ(in.Lines(), "STATWARDEN v1.5 [01/13/96]    Unable to load the file: " + in.prog() +
                            "STATWRD.DAT.\n"
                            "  You must run WARD-CFG.EXE first!  Please correct and try again.\n");
  EXPECT_EQ(Locks(), none);  // removed at the stop
  EXPECT_EQ(ReadFile(in.game() + "PLAYER.DAT"), players_before);
}

TEST_F(CheckerFailureTest, EmptySettingsFileIsReadError100) {
  WriteFile(in.prog() + "STATWRD.DAT", "");
  EXPECT_EQ(in.Run(), 100);
  EXPECT_EQ(in.console().reported(), "Runtime error 100 at 0000:0000.\n");
  EXPECT_EQ(ReadFile(in.prog() + "STATWRD.DAT"), "");
}

TEST_F(CheckerFailureTest, MissingPlayerFileIsReportedInErrorLog) {
  ASSERT_EQ(unlink((in.game() + "PLAYER.DAT").c_str()), 0);
  EXPECT_EQ(in.Run(), 1);
  EXPECT_EQ(Line(1), in.game() + "player.dat does not exist!");
  EXPECT_EQ(ReadFile(in.root() + "error.log"), in.game() + "player.dat Did Not Exist!\r\n");
  EXPECT_FALSE(Exists(in.game() + "PLAYER.DAX"));
  EXPECT_EQ(ReadFile(in.prog() + "STATWRD.DAT"), settings_before);
}

TEST_F(CheckerFailureTest, ErrorLogSymlinkIsReplacedNotFollowed) {
  WriteFile(in.root() + "victim", "keep me");
  ASSERT_EQ(symlink((in.root() + "victim").c_str(), (in.root() + "error.log").c_str()), 0);
  ASSERT_EQ(unlink((in.game() + "PLAYER.DAT").c_str()), 0);
  EXPECT_EQ(in.Run(), 1);
  EXPECT_EQ(ReadFile(in.root() + "victim"), "keep me");
  struct stat st;
  ASSERT_EQ(lstat((in.root() + "error.log").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(ReadFile(in.root() + "error.log"), in.game() + "player.dat Did Not Exist!\r\n");
}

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

TEST_F(CheckerFailureTest, MissingTemplateStopsBeforeTheWriteBack) {
  ASSERT_EQ(unlink((in.prog() + "WARNMSG.DAT").c_str()), 0);
  EXPECT_EQ(in.Run(), 1);
  EXPECT_EQ(Line(5), " File " + in.prog() + " WARNMSG.DAT, does not exist.");
  EXPECT_EQ(Line(6), " Please correct this, then try again!");
  EXPECT_EQ(ReadFile(in.game() + "PLAYER.DAT"), players_before);
  EXPECT_EQ(Locks(), none);  // the player file's, the log's and the template's
  EXPECT_EQ(ReadFile(in.prog() + "STATWRD.DAT"), settings_before);
  EXPECT_FALSE(Exists(in.game() + "mail0.dat"));
  // The log has its header and no entry for the player.
  std::string log = ReadFile(in.logs() + "STATWRD.LOG");
  EXPECT_EQ(log.find("PN#:"), std::string::npos);
}

// The descriptors this process has open.
int OpenDescriptors() {
  int n = 0;
  for (const std::string& name : Entries("/proc/self/fd/")) n += name != ".";
  return n;
}

TEST_F(CheckerFailureTest, AStoppedRunLeavesNoDescriptorOpen) {
  // Stopped with the log and the player file open; the run's files close
  // themselves as the stop unwinds, and the directories go with the Files
  // that held them.
  ASSERT_EQ(unlink((in.prog() + "WARNMSG.DAT").c_str()), 0);
  int before = OpenDescriptors();
  {
    PosixFileSystem fs;
    in.UseFileSystem(fs);
    EXPECT_EQ(in.Run(), 1);
    in.NewPlatform();
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(CheckerFailureTest, UnreadableTemplateSkipsTheWarningAndEndsWithOne) {
  ASSERT_EQ(unlink((in.prog() + "WARNMSG.DAT").c_str()), 0);
  ASSERT_EQ(symlink((in.root() + "gone").c_str(), (in.prog() + "WARNMSG.DAT").c_str()), 0);
  EXPECT_EQ(in.Run(), 1);
  EXPECT_EQ(Line(5), "File " + in.prog() + "WARNMSG.DAT is missing");
  EXPECT_FALSE(Exists(in.game() + "mail0.dat"));
  TestPlayer fixed = Installation::Cheater();
  fixed.hit_points_max = fixed.hit_points = 50;
  EXPECT_EQ(ReadFile(in.game() + "PLAYER.DAT"), PlayerBytes(fixed));
  // The skipped warning keeps the template's lock to the end of the run,
  // which removes it.
  EXPECT_EQ(Locks(), none);
  EXPECT_NE(ReadFile(in.prog() + "STATWRD.DAT"), settings_before);  // the run finished: dated
}

TEST_F(CheckerFailureTest, TemplateThatIsADirectoryStopsAtItsLock) {
  ASSERT_EQ(unlink((in.prog() + "WARNMSG.DAT").c_str()), 0);
  MakeDir(in.prog() + "WARNMSG.DAT");
  EXPECT_EQ(in.Run(), 1);
  EXPECT_EQ(Line(5), in.prog() + "WARNMSG.DAT does not exist!");
  EXPECT_EQ(ReadFile(in.game() + "PLAYER.DAT"), players_before);
}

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

TEST_F(CheckerFailureTest, LogThatCannotBeCreatedIsARunTimeError) {
  in.settings.SetLogPath(in.root() + "no-such-dir/");
  in.WriteSettings();
  settings_before = ReadFile(in.prog() + "STATWRD.DAT");
  EXPECT_EQ(in.Run(), 3);
  EXPECT_EQ(in.console().reported(), "Runtime error 003 at 0000:0000.\n");
  EXPECT_EQ(in.console().errors(),
            "statwrd: cannot create " + in.root() +
                "no-such-dir/STATWRD.LOG: No such file or directory (error 3)\n");
  EXPECT_EQ(ReadFile(in.game() + "PLAYER.DAT"), players_before);
  EXPECT_EQ(Locks(), none);
  EXPECT_EQ(ReadFile(in.prog() + "STATWRD.DAT"), settings_before);
}

TEST_F(CheckerFailureTest, DriveLetterGameDirIsNotFound) {
  in.settings.SetGameDir("C:\\LORD\\");
  in.WriteSettings();
  EXPECT_EQ(in.Run(), 1);
  EXPECT_EQ(Line(1), "C:\\LORD\\player.dat does not exist!");
}

TEST_F(CheckerFailureTest, CtrlBreakEndsAtTheNextConsoleWrite) {
  RequestBreak();
  EXPECT_EQ(in.Run(), 255);
  EXPECT_EQ(in.Lines(), "^C\n");
  EXPECT_EQ(ReadFile(in.game() + "PLAYER.DAT"), players_before);
}

TEST_F(CheckerFailureTest, StoredProgramDirOfAnotherInstallationIsNotUsed) {
  ScratchDir other;
  in.settings.SetProgramDir(other.path());
  in.WriteSettings();
  EXPECT_EQ(in.Run(), 0) << in.Lines();
  EXPECT_FALSE(Exists(other / "STATWRD.DAT"));
  EXPECT_EQ(ReadFile(in.game() + "mail0.dat"), "hit points 70 to 50\r\n");
  std::string after = ReadFile(in.prog() + "STATWRD.DAT");
  ASSERT_EQ(after.size(), 4796u);
  EXPECT_EQ(after.substr(513, in.prog().size()), in.prog());
  EXPECT_FALSE(Exists(in.prog() + "STATWRD.DAX"));
}

}  // namespace
}  // namespace warden
