/*
 * Pins what the two programs, statwrd and ward-cfg, make of their arguments, and what their help
 * and version texts say, without running either. The path under test starts at ParseCommandLine,
 * which is given a ProgramText and an argument list and yields a CommandLine: a request, a refusal
 * message and the details of an undo or a history. The text tests build an InstallDir first and
 * pass it with the ProgramText to UsageText. The ProgramText decides which options exist, so one
 * argument list can be accepted for statwrd and refused for ward-cfg. The tests share no state and
 * can run in any order.
 */
#include "support/command_line.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace warden {
namespace {

// The rows also fix which rule speaks first. An unknown or repeated argument is refused even
// beside --help, as in {"--help", "PLAYER.DAT"}, while options that merely do not go together give
// way to it: {"--rotate-log", "--help"} asks for help. A bare word is taken only where --undo or
// --history gives it a meaning, and only one of them: "3" alone is refused, "--undo 3" is not, and
// in "--undo 1 2" it is the 2 that is refused.
TEST(CommandLineTest, WhatEachArgumentListAsks) {
  using Args = std::vector<std::string>;
  struct Case {
    // A pointer, so that a row refers to one of the two shared texts and the loop can pass on that
    // very object.
    const ProgramText* program;
    // The arguments without the program's own name: an empty list is the plain run, and "--undo"
    // may stand at any place in it.
    Args args;
    CommandLine::Request request;
    // The whole message, with the program's name in front and the line end behind, because it is
    // compared exactly. It is empty in each row that is accepted.
    std::string refusal;
  } cases[] = {
      {&kStatwrdText, {}, CommandLine::kRun, ""},
      {&kStatwrdText, {"--dry-run"}, CommandLine::kDryRun, ""},
      {&kStatwrdText, {"-n"}, CommandLine::kDryRun, ""},
      {&kStatwrdText, {"-h"}, CommandLine::kHelp, ""},
      {&kStatwrdText, {"--help"}, CommandLine::kHelp, ""},
      {&kStatwrdText, {"-V"}, CommandLine::kVersion, ""},
      {&kStatwrdText, {"--version"}, CommandLine::kVersion, ""},
      // Help wins over the other options, the version over a dry run.
      {&kStatwrdText, {"--version", "--help"}, CommandLine::kHelp, ""},
      {&kStatwrdText, {"-n", "-h", "-V"}, CommandLine::kHelp, ""},
      {&kStatwrdText, {"-n", "--version"}, CommandLine::kVersion, ""},
      // Anything else is refused, also beside a good option.
      {&kStatwrdText,
       {"--bogus"},
       CommandLine::kRefused,
       "statwrd: unknown argument '--bogus'; try --help\n"},
      {&kStatwrdText,
       {"--help", "PLAYER.DAT"},
       CommandLine::kRefused,
       "statwrd: unknown argument 'PLAYER.DAT'; try --help\n"},
      {&kStatwrdText,
       {"-nV"},
       CommandLine::kRefused,
       "statwrd: unknown argument '-nV'; try --help\n"},
      {&kStatwrdText,
       {"--dry"},
       CommandLine::kRefused,
       "statwrd: unknown argument '--dry'; try --help\n"},
      {&kStatwrdText,
       {"-H"},
       CommandLine::kRefused,
       "statwrd: unknown argument '-H'; try --help\n"},
      {&kStatwrdText, {""}, CommandLine::kRefused, "statwrd: unknown argument ''; try --help\n"},
      {&kStatwrdText, {"-"}, CommandLine::kRefused, "statwrd: unknown argument '-'; try --help\n"},
      {&kStatwrdText,
       {"--"},
       CommandLine::kRefused,
       "statwrd: unknown argument '--'; try --help\n"},
      // The refusal stays one line whatever the argument holds.
      {&kStatwrdText,
       {"a\nb\x1b[2J"},
       CommandLine::kRefused,
       "statwrd: unknown argument 'a?b?[2J'; try --help\n"},
      {&kStatwrdText,
       {"-n", "--dry-run"},
       CommandLine::kRefused,
       "statwrd: argument '--dry-run' repeats an earlier option; try --help\n"},
      {&kStatwrdText,
       {"--help", "-h"},
       CommandLine::kRefused,
       "statwrd: argument '-h' repeats an earlier option; try --help\n"},
      // --undo: the last run, a run named anywhere, its dry run, the list.
      {&kStatwrdText, {"--undo"}, CommandLine::kUndo, ""},
      {&kStatwrdText, {"--undo", "3"}, CommandLine::kUndo, ""},
      {&kStatwrdText, {"--dry-run", "STATWRD-20261222-140509", "--undo"}, CommandLine::kUndo, ""},
      {&kStatwrdText, {"--undo", "--list"}, CommandLine::kUndo, ""},
      {&kStatwrdText, {"--undo", "-h"}, CommandLine::kHelp, ""},
      {&kStatwrdText,
       {"--list"},
       CommandLine::kRefused,
       "statwrd: --list goes with --undo; try --help\n"},
      {&kStatwrdText,
       {"--undo", "--list", "2"},
       CommandLine::kRefused,
       "statwrd: --undo --list takes neither a run nor another option; try --help\n"},
      {&kStatwrdText,
       {"--undo", "--list", "--from", "bob"},
       CommandLine::kRefused,
       "statwrd: --undo --list takes neither a run nor another option; try --help\n"},
      {&kStatwrdText,
       {"--from", "bob"},
       CommandLine::kRefused,
       "statwrd: --from goes with --undo; try --help\n"},
      {&kStatwrdText,
       {"--partial"},
       CommandLine::kRefused,
       "statwrd: --partial goes with --undo; try --help\n"},
      {&kStatwrdText,
       {"--undo", "--from"},
       CommandLine::kRefused,
       "statwrd: --from takes the name of a user; try --help\n"},
      // --wait with everything that takes the run lock, not with the list.
      {&kStatwrdText, {"--wait"}, CommandLine::kRun, ""},
      {&kStatwrdText, {"--wait", "-n"}, CommandLine::kDryRun, ""},
      {&kStatwrdText, {"--undo", "--wait", "2"}, CommandLine::kUndo, ""},
      {&kStatwrdText,
       {"--undo", "--list", "--wait"},
       CommandLine::kRefused,
       "statwrd: --undo --list only reads: it takes no --wait; try --help\n"},
      {&kStatwrdText,
       {"--wait", "--wait"},
       CommandLine::kRefused,
       "statwrd: argument '--wait' repeats an earlier option; try --help\n"},
      {&kWardCfgText,
       {"--wait"},
       CommandLine::kRefused,
       "ward-cfg: unknown argument '--wait'; try --help\n"},
      {&kStatwrdText,
       {"--undo", "1", "2"},
       CommandLine::kRefused,
       "statwrd: unknown argument '2'; try --help\n"},
      {&kStatwrdText, {"3"}, CommandLine::kRefused, "statwrd: unknown argument '3'; try --help\n"},
      {&kStatwrdText,
       {"--undo", "--undo"},
       CommandLine::kRefused,
       "statwrd: argument '--undo' repeats an earlier option; try --help\n"},
      // The reports: --json beside a run or a dry run, --history with a
      // name or without; neither with --undo, no dry run of a history.
      {&kStatwrdText, {"--json"}, CommandLine::kRun, ""},
      {&kStatwrdText, {"--json", "-n"}, CommandLine::kDryRun, ""},
      {&kStatwrdText, {"--history"}, CommandLine::kHistory, ""},
      {&kStatwrdText, {"Ann", "--history", "--json"}, CommandLine::kHistory, ""},
      {&kStatwrdText,
       {"--history", "Ann", "Bob"},
       CommandLine::kRefused,
       "statwrd: unknown argument 'Bob'; try --help\n"},
      {&kStatwrdText,
       {"--json", "Ann"},
       CommandLine::kRefused,
       "statwrd: unknown argument 'Ann'; try --help\n"},
      {&kStatwrdText,
       {"--undo", "--list", "--json"},
       CommandLine::kRefused,
       "statwrd: --undo gives no --json report; try --help\n"},
      {&kStatwrdText,
       {"--undo", "--history"},
       CommandLine::kRefused,
       "statwrd: --undo and --history are two requests; try --help\n"},
      {&kStatwrdText,
       {"--history", "-n"},
       CommandLine::kRefused,
       "statwrd: --history changes nothing: it takes no --dry-run; try --help\n"},
      {&kStatwrdText,
       {"--json", "--json"},
       CommandLine::kRefused,
       "statwrd: argument '--json' repeats an earlier option; try --help\n"},
      // --rotate-log stands alone; --help and --version still win.
      {&kStatwrdText, {"--rotate-log"}, CommandLine::kRotateLog, ""},
      {&kStatwrdText, {"--rotate-log", "--help"}, CommandLine::kHelp, ""},
      {&kStatwrdText,
       {"--rotate-log", "--dry-run"},
       CommandLine::kRefused,
       "statwrd: --rotate-log takes no other option; try --help\n"},
      {&kStatwrdText,
       {"--json", "--rotate-log"},
       CommandLine::kRefused,
       "statwrd: --rotate-log takes no other option; try --help\n"},
      {&kStatwrdText,
       {"--rotate-log", "--undo"},
       CommandLine::kRefused,
       "statwrd: --rotate-log takes no other option; try --help\n"},
      {&kStatwrdText,
       {"--rotate-log", "--wait"},
       CommandLine::kRefused,
       "statwrd: --rotate-log takes no other option; try --help\n"},
      {&kStatwrdText,
       {"--rotate-log", "--last"},
       CommandLine::kRefused,
       "statwrd: --rotate-log takes no other option; try --help\n"},
      {&kStatwrdText,
       {"--history", "--rotate-log"},
       CommandLine::kRefused,
       "statwrd: --rotate-log takes no other option; try --help\n"},
      {&kStatwrdText,
       {"--rotate-log", "STATWRD.LOG"},
       CommandLine::kRefused,
       "statwrd: unknown argument 'STATWRD.LOG'; try --help\n"},
      {&kStatwrdText,
       {"--rotate-log", "--rotate-log"},
       CommandLine::kRefused,
       "statwrd: argument '--rotate-log' repeats an earlier option; try --help\n"},
      {&kWardCfgText,
       {"--rotate-log"},
       CommandLine::kRefused,
       "ward-cfg: unknown argument '--rotate-log'; try --help\n"},
      {&kWardCfgText,
       {"--json"},
       CommandLine::kRefused,
       "ward-cfg: unknown argument '--json'; try --help\n"},
      {&kWardCfgText,
       {"--undo"},
       CommandLine::kRefused,
       "ward-cfg: unknown argument '--undo'; try --help\n"},
      {&kWardCfgText, {}, CommandLine::kRun, ""},
      {&kWardCfgText, {"-h"}, CommandLine::kHelp, ""},
      {&kWardCfgText, {"--version"}, CommandLine::kVersion, ""},
      {&kWardCfgText,
       {"--dry-run"},
       CommandLine::kRefused,
       "ward-cfg: unknown argument '--dry-run'; try --help\n"},
      {&kWardCfgText,
       {"-n"},
       CommandLine::kRefused,
       "ward-cfg: unknown argument '-n'; try --help\n"},
  };
  for (const Case& c : cases) {
    // Builds the label of a failing row, such as "statwrd [-n] [-h]". The brackets keep an empty
    // argument visible: {""} gives "statwrd []", the empty list just "statwrd".
    std::string shown = c.program->name;
    for (const std::string& a : c.args) shown += " [" + a + "]";
    CommandLine line = ParseCommandLine(*c.program, c.args);
    // EXPECT, not ASSERT, so that one wrong row does not hide the results of the rows after it.
    EXPECT_EQ(line.request, c.request) << shown;
    // Compared for accepted rows too: a good request that comes with a message fails here.
    EXPECT_EQ(line.refusal, c.refusal) << shown;
  }
}

// The table above sees the same kUndo for every form of an undo; this one looks at the fields that
// tell the forms apart. Only kStatwrdText is used, as ward-cfg refuses --undo.
TEST(CommandLineTest, WhatTheUndoAsks) {
  struct Case {
    std::vector<std::string> args;
    // The run exactly as typed: "2" stays a string and a ".UND" ending is not cut off. Empty means
    // that no run was named.
    std::string run;
    // With --undo, -n does not turn the request into kDryRun: the request stays kUndo and
    // undo_dry_run carries the wish.
    bool list, dry_run;
    bool partial = false;
    // The word after --from belongs to that option before a run is looked for: "--from 2 --undo 3"
    // gives the user "2" and the run "3".
    std::string from;
  } cases[] = {
      {{"--undo"}, "", false, false, false, ""},
      {{"--undo", "2"}, "2", false, false, false, ""},
      {{"STATWRD-20261222-140509.UND", "--undo", "-n"},
       "STATWRD-20261222-140509.UND",
       false,
       true,
       false,
       ""},
      {{"--undo", "--list"}, "", true, false, false, ""},
      // The user's name is --from's, not the run's, even when it looks like one.
      {{"--undo", "--from", "statwarden"}, "", false, false, false, "statwarden"},
      {{"--from", "2", "--undo", "3", "--partial"}, "3", false, false, true, "2"},
  };
  // The first argument labels a failure, so a new row needs at least one. Several rows share
  // "--undo"; the values printed with the failure tell them apart.
  for (const Case& c : cases) {
    CommandLine line = ParseCommandLine(kStatwrdText, c.args);
    EXPECT_EQ(line.request, CommandLine::kUndo) << c.args[0];
    EXPECT_EQ(line.undo_run, c.run) << c.args[0];
    EXPECT_EQ(line.undo_list, c.list) << c.args[0];
    EXPECT_EQ(line.undo_dry_run, c.dry_run) << c.args[0];
    EXPECT_EQ(line.undo_partial, c.partial) << c.args[0];
    EXPECT_EQ(line.undo_from, c.from) << c.args[0];
  }
  // The player --history names, and --json beside it.
  CommandLine history = ParseCommandLine(kStatwrdText, {"--json", "--history", "Ann"});
  EXPECT_EQ(history.history_name, "Ann");
  EXPECT_TRUE(history.json);
  // The bare word goes to the request it stands beside: with --history it is the player's name and
  // must not turn up as a run to undo.
  EXPECT_EQ(history.undo_run, "");
  // A dry run without --undo is the checker's.
  EXPECT_FALSE(ParseCommandLine(kStatwrdText, {"-n"}).undo_dry_run);
}

TEST(CommandLineTest, VersionIsTheBannersVersion) {
  // An exact comparison, line end included, so raising the version means changing both literals.
  EXPECT_EQ(VersionText(kStatwrdText), "statwrd 1.5\n");
  EXPECT_EQ(VersionText(kWardCfgText), "ward-cfg 1.5\n");
}

TEST(CommandLineTest, UsageNamesTheInstallationDirectoryAndTheOptions) {
  // The directory is what remains of the program's path without the file name:
  // "/srv/bbs/statwarden/statwrd" has to show up below as "/srv/bbs/statwarden/".
  InstallDir dir = FindInstallDir("/srv/bbs/statwarden/statwrd");
  std::string usage = UsageText(kStatwrdText, dir);
  // rfind with position 0 can match only at the start of the text, so this asks whether the help
  // begins with the line, not whether it holds it somewhere.
  EXPECT_EQ(usage.rfind("Usage: statwrd [--dry-run] [--json] [--wait]\n", 0), 0u) << usage;
  EXPECT_NE(usage.find("  /srv/bbs/statwarden/ (the program's own directory)\n"), std::string::npos)
      << usage;
  // Two entries carry a line end to pin the layout as well: --rotate-log must end its line in the
  // option list, and "statwrd --rotate-log" must end a line of its own.
  for (const char* option : {"-n, --dry-run", "--undo [RUN]", "--undo --list", "--json",
                             "--history [NAME]", "--wait", "      --rotate-log\n",
                             "statwrd --rotate-log\n", "-h, --help", "-V, --version", "README.md"})
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  // The manual page, the README of this build and the exit codes.
  EXPECT_NE(usage.find("\n  " + ManualCommand(kStatwrdText) + "\n  " + ReadmePath() + "\n"),
            std::string::npos)
      << usage;
  // Each piece has to lie within one line of the help, since a line break inside it would defeat
  // find; a sentence that wraps is therefore given in parts. The signal codes are 128 plus the
  // signal's number: SIGHUP is 1, hence 129, SIGTERM 15, hence 143, and SIGPIPE 13, hence 141.
  for (const char* code : {"Exit codes: 0 done; 1 after a failure message", "2 an argument refused",
                           "2-162 a run-time error", "129 SIGHUP, 143 SIGTERM; 141 output to a",
                           "pipe whose reader went away; 255 Ctrl-C"})
    EXPECT_NE(usage.find(code), std::string::npos) << code;

  usage = UsageText(kWardCfgText, FindInstallDir("/opt/w/ward-cfg"));
  // The line end right after the name matters: ward-cfg's usage line must offer no option at all.
  EXPECT_EQ(usage.rfind("Usage: ward-cfg\n", 0), 0u) << usage;
  EXPECT_NE(usage.find("  /opt/w/ (the program's own directory)\n"), std::string::npos) << usage;
  // The help must not offer what the parser refuses: the first table has ward-cfg turn down these
  // four options as unknown.
  EXPECT_EQ(usage.find("--dry-run"), std::string::npos) << usage;
  EXPECT_EQ(usage.find("--undo"), std::string::npos) << usage;
  EXPECT_EQ(usage.find("--rotate-log"), std::string::npos) << usage;
  EXPECT_EQ(usage.find("--wait"), std::string::npos) << usage;

  // Every line fits an 80-column terminal.
  for (const ProgramText* program : {&kStatwrdText, &kWardCfgText}) {
    std::string text = UsageText(*program, dir);
    size_t start = 0;
    // Walks the text line by line: in "ab\ncd\n" end is 2, then 5, and the search from 6 finds
    // nothing and stops. Text after the last line end would not be measured, and an empty line
    // gives an empty string.
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      std::string line = text.substr(start, end - start);
      // The paths of this build are as long as they are.
      if (line == "  " + ManualCommand(*program) || line == "  " + ReadmePath()) continue;
      // 79 and not 80, which leaves the last column free. The size counts bytes, equal to columns
      // as long as the help is plain ASCII.
      EXPECT_LE(line.size(), 79u) << line;
    }
  }
}

// A build without an installation directory of its own runs from where it
// was built: its --help names the manual page and README of its sources,
// which are there. An installed build names the system's.
TEST(CommandLineTest, TheManualPageAndReadmeOfThisBuild) {
  for (const ProgramText* program : {&kStatwrdText, &kWardCfgText}) {
    std::string man = ManualCommand(*program);
    // The command itself tells which kind of build is running: "man -l" opens a page by its file
    // path, plain "man" looks it up by name.
    if (man.rfind("man -l ", 0) == 0) {
      std::string page = std::string(WARDEN_SOURCE_DIR) + "/docs/man/" + program->name + ".1";
      EXPECT_EQ(man, "man -l " + page);
      EXPECT_EQ(ReadmePath(), std::string(WARDEN_SOURCE_DIR) + "/README.md");
      // The comparisons above only show that the strings agree; this shows that the file they name
      // is really there.
      EXPECT_TRUE(Exists(page)) << page;
      EXPECT_TRUE(Exists(ReadmePath())) << ReadmePath();
    } else {
      EXPECT_EQ(man, std::string("man ") + program->name);
      std::string suffix = "/share/doc/statwarden/README.md";
      // Only the ending is compared, because the part before it depends on where the build is
      // installed. The path must be at least as long as the suffix: with a shorter one the
      // subtraction wraps round and substr throws std::out_of_range.
      EXPECT_EQ(ReadmePath().substr(ReadmePath().size() - suffix.size()), suffix) << ReadmePath();
    }
  }
}

TEST(CommandLineTest, UsageSaysWhenTheDirectoryCannotBeUsed) {
  // The first argument stands for the value of STATWARDEN_DIR, as the message below shows. A
  // directory set there that cannot be used is an error, with no fallback to the program's own
  // /opt/sw.
  InstallDir bad = FindInstallDirFrom("/nowhere/at/all", "", "/opt/sw/statwrd");
  // ASSERT, because without an error the help would take another branch and the check of the
  // message would say nothing useful.
  ASSERT_FALSE(bad.error.empty());
  std::string usage = UsageText(kStatwrdText, bad);
  EXPECT_NE(usage.find("  none that can be used: statwrd: STATWARDEN_DIR=/nowhere/at/all: No such "
                       "file or directory\n"),
            std::string::npos)
      << usage;
  // No value set and no program path known is a different case from a bad setting: the help then
  // names the current directory instead of an error.
  usage = UsageText(kStatwrdText, FindInstallDirFrom(nullptr, "", ""));
  EXPECT_NE(usage.find("  the current directory (the program's own path cannot be read)\n"),
            std::string::npos)
      << usage;
}

}  // namespace
}  // namespace warden
