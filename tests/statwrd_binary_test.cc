// The built checker as a sysop's scheduler runs it: a real process, its
// output to a pipe or a terminal, its exit code.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/installation.h"

namespace warden {
namespace {

class StatwrdBinaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(STATWRD_BIN, in.prog() + "statwrd");
    in.WriteSettings();
    in.WriteTemplate("1warned\r\n");
    TestPlayer p;
    p.name = "Ann\x01";
    p.hit_points_max = 51;
    in.WritePlayers({p});
  }
  int Run(const std::string& prefix, std::string* out) {
    return RunCommand("cd " + in.root() + " && " + prefix + " ./prog/statwrd 2>&1", out);
  }
  Installation in;
};

TEST_F(StatwrdBinaryTest, PlainTextWhenOutputIsNotATerminal) {
  std::string out;
  ASSERT_EQ(Run("", &out), 0) << out;
  std::string top = "┌" + [] { std::string s; for (int i = 0; i < 77; ++i) s += "─"; return s; }() + "┐";
  std::string bottom = "└" + top.substr(3, 77 * 3) + "┘";
  EXPECT_EQ(out, "STATWARDEN v1.5 [01/13/96]  \n" + top +
                     "\n│ PLAYER #│             PLAYERS NAME │  LEVEL  │ BEFORE       │ AFTER         │\n" +
                     bottom + "\n │PN#:   0│NAME:                 Ann☺│LEVEL:  1│MAX_HIT:    51│ALLOWED:    50│\n" +
                     top + "\n│ Total Violations:   1" + std::string(55, ' ') + "│\n" + bottom + "\n\n");
}

TEST_F(StatwrdBinaryTest, AMailFileOfAnySpellingIsAppendedToWithAndWithoutAWatch) {
  // The game wrote the mail file under a spelling of its own; the checker
  // finds it through its listing, kept by a watch or by timestamps alone.
  for (const char* prefix : {"", "STATWARDEN_NO_INOTIFY=1"}) {
    WriteFile(in.game() + "Mail0.Dat", "from the game\r\n");
    TestPlayer p;
    p.hit_points_max = 51;
    in.WritePlayers({p});
    std::string out;
    ASSERT_EQ(Run(prefix, &out), 0) << out;
    EXPECT_EQ(ReadFile(in.game() + "Mail0.Dat"), "from the game\r\nwarned\r\n") << prefix;
    EXPECT_FALSE(Exists(in.game() + "mail0.dat")) << prefix;
    unlink((in.game() + "Mail0.Dat").c_str());
  }
}

TEST_F(StatwrdBinaryTest, ColouredOnATerminalAndResetAtExit) {
  std::string out;
  ASSERT_EQ(Run("TERM=xterm script -qec ./prog/statwrd /dev/null #", &out), 0) << out;
  EXPECT_NE(out.find("\x1b[0;92;40mSTATWARDEN "), std::string::npos) << out;
  EXPECT_NE(out.find("\x1b[0;90;40mv1.5"), std::string::npos);
  EXPECT_NE(out.find("\x1b[0m"), std::string::npos);
  ASSERT_EQ(Run("TERM=linux script -qec ./prog/statwrd /dev/null #", &out), 0) << out;
  EXPECT_NE(out.find("\x1b[0;1;32;40mSTATWARDEN "), std::string::npos) << out;
  ASSERT_EQ(Run("NO_COLOR=1 TERM=xterm script -qec ./prog/statwrd /dev/null #", &out), 0) << out;
  EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
}

TEST_F(StatwrdBinaryTest, ExitCodes) {
  std::string out;
  ASSERT_EQ(unlink((in.prog() + "STATWRD.DAT").c_str()), 0);
  EXPECT_EQ(Run("", &out), 1) << out;
  WriteFile(in.prog() + "STATWRD.DAT", "");
  EXPECT_EQ(Run("", &out), 100);
  EXPECT_EQ(out, "STATWARDEN v1.5 [01/13/96]  Runtime error 100 at 0000:0000.\n");
}

TEST_F(StatwrdBinaryTest, AReaderThatGoesAwayDoesNotStopTheRun) {
  std::vector<TestPlayer> players(400);
  for (auto& p : players) {
    p.name = "Over";
    p.hit_points_max = 51;
  }
  in.WritePlayers(players);
  std::string out;
  RunCommand("cd " + in.root() + " && ./prog/statwrd | head -c 10", &out);
  EXPECT_EQ(out, "STATWARDEN");
  EXPECT_TRUE(Exists(in.game() + "mail399.dat"));
  EXPECT_FALSE(Exists(in.game() + "PLAYER.DAX"));
}

TEST_F(StatwrdBinaryTest, CtrlCWhileWaitingForALockExits255) {
  // Another program keeps the player file's lock the whole time.
  std::string lock = in.game() + "PLAYER.DAX";
  pid_t holder = fork();
  if (holder == 0) {
    for (int i = 0; i < 3000; ++i) {
      WriteFile(lock, "");
      usleep(5000);
    }
    _exit(0);
  }
  pid_t checker = fork();
  if (checker == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    execl((in.prog() + "statwrd").c_str(), "statwrd", nullptr);
    _exit(127);
  }
  usleep(300000);
  kill(checker, SIGINT);
  int status = 0;
  waitpid(checker, &status, 0);
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 255);
  TestPlayer p;
  p.name = "Ann\x01";
  p.hit_points_max = 51;
  EXPECT_EQ(ReadFile(in.game() + "PLAYER.DAT"), PlayerBytes(p));
}

}  // namespace
}  // namespace warden
