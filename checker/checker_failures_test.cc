// What the checker does when its files are missing or cannot be used: the
// messages, the exit code, what it leaves behind and what it leaves alone.
// Files that are symlinks are in checker_failures-posix_test.cc.
#include <cerrno>
#include <cstdio>
#include <functional>

#include <gtest/gtest.h>

#include "checker/checker_failures_testing.h"
#include "checker/checker_run.h"
#include "files/file_system.h"
#include "host/break_flag.h"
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
  // The fault has to outlast the first open, or the second warning would find the template
  // readable and be sent.
  fault.from_then_on = true;
  fault.error = EACCES;
  fs.Inject(fault);
  in.UseFileSystem(fs);
  EXPECT_EQ(in.Run(), 1);
  EXPECT_EQ(Line(5), "File " + in.prog() + "WARNMSG.DAT is missing");
  // Each player takes two lines here, the row and then the message: 4 and 5 for the first, 6 and 7
  // for the second.
  EXPECT_EQ(Line(7), "File " + in.prog() + "WARNMSG.DAT is missing");
  EXPECT_EQ(in.clock().sleeps(), 0);
  EXPECT_EQ(Locks(), none);
  TestPlayer fixed = Installation::Cheater();
  fixed.hit_points_max = fixed.hit_points = 50;
  // Both records are lowered although neither player was warned.
  EXPECT_EQ(ReadFile(in.game() + "PLAYER.DAT"), PlayerBytes(fixed) + PlayerBytes(fixed));
  in.NewPlatform();
}

TEST_F(CheckerFailureTest, MissingSettingsFile) {
  ASSERT_EQ(std::remove((in.prog() + "STATWRD.DAT").c_str()), 0);
  EXPECT_EQ(in.Run(), 1);
  // The message follows the version on the same line, because the settings are loaded before Run
  // ends that line.
  EXPECT_EQ(in.Lines(), "STATWARDEN v1.5 [01/13/96]    Unable to load the file: " + in.prog() +
                            "STATWRD.DAT.\n"
                            "  You must run WARD-CFG.EXE first!  Please correct and try again.\n");
  EXPECT_EQ(Locks(), none);  // removed at the stop
  EXPECT_EQ(ReadFile(in.game() + "PLAYER.DAT"), players_before);
}

// An empty file is there, so the run gets past the test for a missing one and fails at the read,
// with the error's number as its exit code. The file must stay empty: no settings are saved over
// it.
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
  // This is the text a missing player file gets at its lock, not the two lines of a missing
  // template.
  EXPECT_EQ(Line(5), in.prog() + "WARNMSG.DAT does not exist!");
  EXPECT_EQ(ReadFile(in.game() + "PLAYER.DAT"), players_before);
}

TEST_F(CheckerFailureTest, LogThatCannotBeCreatedIsARunTimeError) {
  in.settings.SetLogPath(in.root() + "no-such-dir/");
  in.WriteSettings();
  // The fixture took its copy before the log path was changed, so it is taken again; the
  // comparison at the end would fail against the old one.
  settings_before = ReadFile(in.prog() + "STATWRD.DAT");
  EXPECT_EQ(in.Run(), 3);
  EXPECT_EQ(in.console().reported(), "Runtime error 003 at 0000:0000.\n");
  EXPECT_EQ(in.console().errors(), "statwrd: cannot create " + in.root() + "no-such-dir" +
                                       in.root().back() +
                                       "STATWRD.LOG: No such file or directory (error 3)\n");
  // The log header is written before the player file is opened, so the run ends without having
  // touched it.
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

// The break is requested before the run starts, so the very first write ends it and not even the
// version is shown.
TEST_F(CheckerFailureTest, CtrlBreakEndsAtTheNextConsoleWrite) {
  RequestBreak();
  EXPECT_EQ(in.Run(), 255);
  EXPECT_EQ(in.Lines(), "^C\n");
  EXPECT_EQ(ReadFile(in.game() + "PLAYER.DAT"), players_before);
}

// A run stopped before its total ends its log block with one line that says
// why and how far it came; the lines before it are those of the rows it
// drew. (A run that reaches its total writes the block as ever: see
// CheckerRunTest's whole log.)
TEST_F(CheckerFailureTest, AStoppedRunSaysWhyAtTheEndOfItsLogBlock) {
  using Op = FaultyFileSystem::Op;
  struct Case {
    const char* what;
    int exit_code;
    std::function<void(FaultyFileSystem&)> plan;
    std::string line;
  };
  std::string mail1 = in.game() + "MAIL1.DAT";
  std::string log = in.logs() + "STATWRD.LOG";
  auto at_second_mail = [](const std::function<void()>& act) {
    return [act](FaultyFileSystem& fs) {
      fs.after_call = [act](Op op, const std::string& name) {
        if (op == Op::kOpen && name.find("MAIL1.DAT") != std::string::npos) act();
      };
    };
  };
  auto failing = [](Op op, const std::string& part, int error, int nth) {
    return [=](FaultyFileSystem& fs) {
      FaultyFileSystem::Fault fault;
      fault.op = op;
      fault.name_part = part;
      fault.error = error;
      fault.nth = nth;
      fs.Inject(fault);
    };
  };
  const Case cases[] = {
      {"Ctrl-C", 255, at_second_mail([] { RequestBreak(); }),
       "Run stopped: Ctrl-C after 2 of 3 players"},
#ifndef _WIN32
      // Windows has no SIGTERM to end a program by; and where names ignore
      // case the new mail file is not asked for by this spelling first.
      {"SIGTERM", 143, at_second_mail([] { RequestEndBySignal(15); }),
       "Run stopped: SIGTERM after 2 of 3 players"},
      {"a mail file that cannot be created", 5, failing(Op::kOpen, "MAIL1.DAT", EACCES, 1),
       "Run stopped: runtime error 5 creating " + mail1 + " after 1 of 3 players"},
#endif
  };
#ifdef _WIN32
  (void)failing;
  (void)mail1;
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(log.c_str());
    in.WritePlayers({Installation::Cheater(), Installation::Cheater(), Installation::Cheater()});
    FaultyFileSystem fs(TestFileSystem());
    c.plan(fs);
    in.UseFileSystem(fs);
    EXPECT_EQ(in.Run(), c.exit_code) << in.Lines();
    ClearBreak();
    std::string bytes = ReadFile(log);
    std::string last_row =
        Box(" |PN#:   0|NAME:                 Over|LEVEL:  1|MAX_HIT:    70|ALLOWED:    50|");
    std::string end = c.line + "\r\n";
    ASSERT_GE(bytes.size(), end.size());
    EXPECT_EQ(bytes.substr(bytes.size() - end.size()), end);
    EXPECT_NE(bytes.find(last_row + "\r\n"), std::string::npos) << bytes;
    EXPECT_EQ(bytes.find("Total Violations"), std::string::npos);
    EXPECT_EQ(Locks(), none);
    in.NewPlatform();
  }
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
