// The built programs asked for help, their version, a dry run or something
// they do not take: the answer, the exit code, and every file of the
// installation, the game and the current directory as it was.
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/installation.h"

namespace warden {
namespace {

// Runs the real binaries through a shell inside an installation built afresh for each test, and
// judges them from outside by exit code, standard output and standard error. SetUp lays out the
// programs, settings, warning template and one player to be lowered. Run then starts one command
// line there and hands back both streams, which the tests compare with fixed text, with another
// run's output, or together with a snapshot of the tree taken before the command.
class CommandLineBinaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(STATWRD_BIN, in.prog() + "statwrd");
    std::filesystem::copy_file(WARD_CFG_BIN, in.prog() + "ward-cfg");
    MakeDir(in.root() + "bin");
    // The link lets the "bin/statwrd" cases start the program from another directory; its help
    // must still name prog, where the binary really is.
    ASSERT_EQ(symlink((in.prog() + "statwrd").c_str(), (in.root() + "bin/statwrd").c_str()), 0);
    in.TurnOnLogAndNews();
    in.WriteSettings();
    // The only template line starts with 1, which is why the dry run counts one line for hit
    // points and reports the other six digits as not checked.
    in.WriteTemplate("1hit points |OH to |CH\r\n");
    in.WritePlayers({Installation::Cheater()});
  }
  // Runs a command line in the installation's root, the current directory
  // for error.log, with no input; standard error is kept apart.
  // The command's first word is the program, started through a cross
  // build's emulator.
  int Run(const std::string& command, std::string* out, std::string* err) {
    // Only the first word goes to Emulated. "./prog/statwrd --help >/dev/full" splits into
    // "./prog/statwrd" and " --help >/dev/full"; the rest keeps its leading space, and is empty
    // for a bare program name.
    size_t space = command.find(' ');
    std::string program = command.substr(0, space);
    std::string rest = space == std::string::npos ? "" : command.substr(space);
    // A redirection inside the command still works, since the ones added here touch only input and
    // standard error.
    int code = RunCommand("cd " + in.root() + " && " + Emulated(program) + rest + " </dev/null 2>" +
                              (errors_ / "err"),
                          out);
    *err = ReadFile(errors_ / "err");
    return code;
  }
  Installation in;
  // A directory apart from the installation, so that the captured standard error never shows up as
  // a change in its tree.
  ScratchDir errors_;
};

TEST_F(CommandLineBinaryTest, AnswersBeforeTouchingAnyFile) {
  const std::string help = "Usage: statwrd [--dry-run] [--json] [--wait]\n";
  const std::string cfg_help = "Usage: ward-cfg\n";
  const std::string dry = "DRY RUN: nothing is changed.";
  const std::string here = in.prog() + " (the program's own directory)\n";
  struct Case {
    std::string command;
    int code;
    std::string out_start;  // what standard output starts with
    std::string err;
  } cases[] = {
      {"./prog/statwrd --help", 0, help, ""},
      {"./prog/statwrd -h", 0, help, ""},
      {"./prog/statwrd --dry-run --help", 0, help, ""},
      {"./prog/statwrd --version", 0, "statwrd 1.5\n", ""},
      {"./prog/statwrd -V", 0, "statwrd 1.5\n", ""},
      {"./prog/statwrd --bogus", 2, "", "statwrd: unknown argument '--bogus'; try --help\n"},
      {"./prog/statwrd --help --bogus", 2, "", "statwrd: unknown argument '--bogus'; try --help\n"},
      {"./prog/statwrd -n -n", 2, "",
       "statwrd: argument '-n' repeats an earlier option; try --help\n"},
      {"./prog/statwrd --dry-run", 0, dry, ""},
      {"./prog/statwrd -n", 0, dry, ""},
      {"bin/statwrd -n", 0, dry, ""},
      {"bin/statwrd --help", 0, help, ""},
      {"./prog/ward-cfg --help", 0, cfg_help, ""},
      {"./prog/ward-cfg -h", 0, cfg_help, ""},
      {"./prog/ward-cfg --version", 0, "ward-cfg 1.5\n", ""},
      {"./prog/ward-cfg -V", 0, "ward-cfg 1.5\n", ""},
      {"./prog/ward-cfg --bogus", 2, "", "ward-cfg: unknown argument '--bogus'; try --help\n"},
      {"./prog/ward-cfg --dry-run", 2, "", "ward-cfg: unknown argument '--dry-run'; try --help\n"},
  };
  // The run lock that the first run of an installation makes (a dry run
  // too), empty and kept: what the dry runs below may lock, not change.
  WriteFile(in.prog() + "STATWRD.RUN", "");
  for (const Case& c : cases) {
    TreeState before = ReadTree(in.root());
    std::string out, err;
    EXPECT_EQ(Run(c.command, &out, &err), c.code) << c.command << "\n" << out << err;
    EXPECT_EQ(out.substr(0, c.out_start.size()), c.out_start) << c.command << "\n" << out;
    if (c.out_start.empty()) {
      EXPECT_EQ(out, "") << c.command;
    }
    EXPECT_EQ(err, c.err) << c.command;
    EXPECT_EQ(TreeChanges(before, ReadTree(in.root())), "") << c.command;
    // Help names the directory of the program, also through a symlink.
    if (c.out_start == help || c.out_start == cfg_help) {
      EXPECT_NE(out.find(here), std::string::npos) << c.command << "\n" << out;
    }
  }
}

TEST_F(CommandLineBinaryTest, ADryRunPrintsTheTableOfTheRunThatFollows) {
  std::string dry, real, err;
  // The dry run goes first, while the player still has the values that the real run is to lower.
  ASSERT_EQ(Run("./prog/statwrd --dry-run", &dry, &err), 0) << dry << err;
  ASSERT_EQ(Run("./prog/statwrd", &real, &err), 0) << real << err;
  // Skips the dry run's notice, its first line, which the real run does not print.
  size_t notice = dry.find('\n') + 1;
  EXPECT_EQ(dry.substr(notice, real.size()), real) << dry;
  // Without this, an empty output of the real run would pass the comparison above.
  EXPECT_NE(real.find("MAX_HIT:    70"), std::string::npos) << real;
  EXPECT_EQ(dry.substr(notice + real.size()),
            "Warning template " + in.prog() +
                "WARNMSG.DAT, by the first digit of its lines:\n"
                "  1 hit points     1 to lower, 1 line in each warning\n"
                "  2 defense        not checked\n"
                "  3 strength       not checked\n"
                "  4 charm          not checked\n"
                "  5 kids           not checked\n"
                "  6 forest fights  not checked\n"
                "  7 user fights    not checked\n");
}

TEST_F(CommandLineBinaryTest, AnAnswerThatCannotBeWrittenIsNoSuccess) {
  std::string out, err;
  // /dev/full opens normally but fails each write for lack of space, so the error shows only when
  // the answer is written out.
  EXPECT_EQ(Run("./prog/statwrd --help >/dev/full", &out, &err), 101);
  EXPECT_EQ(err, "statwrd: cannot write the answer: No space left on device\n");
  EXPECT_EQ(Run("./prog/ward-cfg --version >/dev/full", &out, &err), 101);
}

}  // namespace
}  // namespace warden
