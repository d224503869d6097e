// What the checker does when its files are missing or cannot be used: the
// messages, the exit code, what it leaves behind and what it leaves alone.
// Files that are symlinks are in checker_failures-posix_test.cc.
#include <cerrno>
#include <cstdio>

#include <gtest/gtest.h>

#include "checker/checker_failures_testing.h"
#include "checker/checker_run.h"
#include "files/file_system.h"
#include "tests/faulty_file_system.h"
#include "tests/installation.h"

namespace warden {
namespace {

TEST_F(CheckerFailureTest, ATemplateThatCannotBeOpenedMakesNoLaterWarningWait) {
  // Two warnings: the template is there but every open of it fails. The
  // first warning's lock of it is gone before the second warning's, so
  // nothing waits for a lock (the clock is never slept on).
  in.WritePlayers({Installation::Cheater(), Installation::Cheater()});
  FaultyFileSystem fs(TestFileSystem());
  FaultyFileSystem::Fault fault;
  fault.op = FaultyFileSystem::Op::kOpen;
  fault.name_part = "WARNMSG.DAT";
  fault.from_then_on = true;
  fault.error = EACCES;
  fs.Inject(fault);
  in.UseFileSystem(fs);
  EXPECT_EQ(in.Run(), 1);
  EXPECT_EQ(Line(5), "File " + in.prog() + "WARNMSG.DAT is missing");
  EXPECT_EQ(Line(7), "File " + in.prog() + "WARNMSG.DAT is missing");
  EXPECT_EQ(in.clock().sleeps(), 0);
  EXPECT_EQ(Locks(), none);
  TestPlayer fixed = Installation::Cheater();
  fixed.hit_points_max = fixed.hit_points = 50;
  EXPECT_EQ(ReadFile(in.game() + "PLAYER.DAT"), PlayerBytes(fixed) + PlayerBytes(fixed));
  in.NewPlatform();
}

TEST_F(CheckerFailureTest, MissingSettingsFile) {
  ASSERT_EQ(std::remove((in.prog() + "STATWRD.DAT").c_str()), 0);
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
  ASSERT_EQ(std::remove((in.game() + "PLAYER.DAT").c_str()), 0);
  EXPECT_EQ(in.Run(), 1);
  EXPECT_EQ(Line(1), in.game() + "player.dat does not exist!");
  EXPECT_EQ(ReadFile(in.root() + "error.log"), in.game() + "player.dat Did Not Exist!\r\n");
  EXPECT_FALSE(Exists(in.game() + "PLAYER.DAX"));
  EXPECT_EQ(ReadFile(in.prog() + "STATWRD.DAT"), settings_before);
}

TEST_F(CheckerFailureTest, MissingTemplateStopsBeforeTheWriteBack) {
  ASSERT_EQ(std::remove((in.prog() + "WARNMSG.DAT").c_str()), 0);
  EXPECT_EQ(in.Run(), 1);
  EXPECT_EQ(Line(5), " File " + in.prog() + " WARNMSG.DAT, does not exist.");
  EXPECT_EQ(Line(6), " Please correct this, then try again!");
  EXPECT_EQ(ReadFile(in.game() + "PLAYER.DAT"), players_before);
  EXPECT_EQ(Locks(), none);  // the player file's, the log's and the template's
  EXPECT_EQ(ReadFile(in.prog() + "STATWRD.DAT"), settings_before);
  EXPECT_FALSE(Exists(in.game() + "MAIL0.DAT"));
  // The log has its header and no entry for the player.
  std::string log = ReadFile(in.logs() + "STATWRD.LOG");
  EXPECT_EQ(log.find("PN#:"), std::string::npos);
}

TEST_F(CheckerFailureTest, TemplateThatIsADirectoryStopsAtItsLock) {
  ASSERT_EQ(std::remove((in.prog() + "WARNMSG.DAT").c_str()), 0);
  MakeDir(in.prog() + "WARNMSG.DAT");
  EXPECT_EQ(in.Run(), 1);
  EXPECT_EQ(Line(5), in.prog() + "WARNMSG.DAT does not exist!");
  EXPECT_EQ(ReadFile(in.game() + "PLAYER.DAT"), players_before);
}

TEST_F(CheckerFailureTest, LogThatCannotBeCreatedIsARunTimeError) {
  in.settings.SetLogPath(in.root() + "no-such-dir/");
  in.WriteSettings();
  settings_before = ReadFile(in.prog() + "STATWRD.DAT");
  EXPECT_EQ(in.Run(), 3);
  EXPECT_EQ(in.console().reported(), "Runtime error 003 at 0000:0000.\n");
  EXPECT_EQ(in.console().errors(), "statwrd: cannot create " + in.root() + "no-such-dir" +
                                       in.root().back() +
                                       "STATWRD.LOG: No such file or directory (error 3)\n");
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
  EXPECT_EQ(ReadFile(in.game() + "MAIL0.DAT"), "hit points 70 to 50\r\n");
  std::string after = ReadFile(in.prog() + "STATWRD.DAT");
  ASSERT_EQ(after.size(), 4796u);
  EXPECT_EQ(after.substr(513, in.prog().size()), in.prog());
  EXPECT_FALSE(Exists(in.prog() + "STATWRD.DAX"));
}

}  // namespace
}  // namespace warden
