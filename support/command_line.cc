/*
 * Turns the arguments of statwrd or ward-cfg into one request and answers the requests that need
 * no run: help, version and a refusal. A ProgramText is the table that drives it, since its flags
 * decide both which options the parser knows and which paragraphs the help shows. BeginProgram
 * goes through the standard descriptors, the arguments and the installation directory in that
 * order, and each step can end the program with an exit code. The request reaches the caller as a
 * CommandLine filled by ParseCommandLine, and kProgramRuns tells it to carry on.
 */
#include "support/command_line.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/dos_errors.h"
#include "host/halt.h"
#include "host/exit_codes.h"
#include "platform/platform.h"
#include "host/shared_install.h"
#include "host/shown_text.h"
#include "host/standard_fds.h"
#include "support/version.h"

namespace warden {

// The five flags are filled by position: dry run, undo, reports, wait, rotate log, as ProgramText
// declares them. The synopsis lines after the first are indented by seven blanks so that they line
// up behind "Usage: ".
const ProgramText kStatwrdText = {
    "statwrd",
    "statwrd [--dry-run] [--json] [--wait]\n"
    "       statwrd --undo [--dry-run] [--partial] [--from USER] [--wait] [RUN]\n"
    "       statwrd --undo --list\n"
    "       statwrd --last\n"
    "       statwrd --history [--json] [NAME]\n"
    "       statwrd --rotate-log",
    "Checks the game's player file PLAYER.DAT against the maxima per level that\n"
    "ward-cfg sets. Every checked statistic over its maximum is lowered and the\n"
    "record written back; the player is mailed a warning built from WARNMSG.DAT,\n"
    "the violation is logged in STATWRD.LOG and the news may be posted. Players\n"
    "in the game and exempt players are listed but never corrected.\n",
    true,
    true,
    true,
    true,
    true};

// With all five flags false the parser knows only -h, --help, -V and --version here. Even --undo
// is an unknown argument to ward-cfg.
const ProgramText kWardCfgText = {
    "ward-cfg",
    "ward-cfg",
    "Edits STATWRD.DAT, the settings of statwrd: the game directory, the log,\n"
    "the statistics checked, the news, the maxima per level and the exempt\n"
    "players. Full-screen on a terminal of 80x24 or larger; Q on the main menu\n"
    "saves and quits, Ctrl-C quits without saving. With standard input from a\n"
    "pipe or a file it takes its keys from there and prints the final screen.\n",
    false,
    false,
    false,
    false,
    false};

namespace {

// The argument as one printable line on standard error.
std::string Shown(const std::string& arg) { return ShownOnTerminal(arg); }

// Starts from a fresh CommandLine, so nothing parsed before the refusal, such as a run or a user's
// name, reaches the caller.
CommandLine Refuse(const ProgramText& program, const std::string& what) {
  CommandLine refused;
  refused.request = CommandLine::kRefused;
  refused.refusal = std::string(program.name) + ": " + what + "; try --help\n";
  return refused;
}

}  // namespace

// Works in three stages: the loop sets one flag per option, the checks after it refuse
// combinations, and the chain at the end picks the request. The checks come before help is
// considered, so "--help --list" is refused while "--help --last" shows the help.
CommandLine ParseCommandLine(const ProgramText& program, const std::vector<std::string>& args) {
  bool help = false, version = false, dry_run = false, undo = false, list = false, wait = false;
  bool partial = false, from = false, last = false;
  bool json = false, history = false, rotate_log = false;
  bool run_named = false;
  CommandLine line;
  // With --undo one argument that is no option names the run, wherever it
  // stands; with --history, the player.
  bool undoing = program.takes_undo && std::find(args.begin(), args.end(), "--undo") != args.end();
  // Known before the loop starts, because the name may come first: in "17 --undo" the 17 is met
  // while undo is still false. The search also finds an --undo that is really the value of --from;
  // undo then stays false and the --from check below refuses the line.
  bool naming = undoing || (program.takes_reports &&
                            std::find(args.begin(), args.end(), "--history") != args.end());
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Points to the flag of the option recognised, and stays null for an option that this program
    // does not take.
    bool* option = nullptr;
    if (arg == "-h" || arg == "--help") option = &help;
    else if (arg == "-V" || arg == "--version") option = &version;
    else if (program.takes_dry_run && (arg == "-n" || arg == "--dry-run")) option = &dry_run;
    else if (program.takes_undo && arg == "--undo") option = &undo;
    else if (program.takes_undo && arg == "--list") option = &list;
    else if (program.takes_undo && arg == "--partial") option = &partial;
    else if (program.takes_undo && arg == "--from") option = &from;
    else if (program.takes_undo && arg == "--last") option = &last;
    else if (program.takes_reports && arg == "--json") option = &json;
    else if (program.takes_reports && arg == "--history") option = &history;
    else if (program.takes_rotate_log && arg == "--rotate-log") option = &rotate_log;
    else if (program.takes_wait && arg == "--wait") option = &wait;
    // Only the first --from enters here. A second one finds from already set and falls through to
    // the refusal of repeated options.
    if (option == &from && !from) {
      // The user's name is the next argument, whatever it looks like.
      if (i + 1 == args.size() || args[i + 1].empty())
        return Refuse(program, "--from takes the name of a user");
      // Stepping i keeps the loop from reading the name again as an argument. In "--undo --from
      // bob 17" bob is consumed here and 17 becomes the run.
      line.undo_from = args[++i];
      from = true;
      continue;
    }
    // A second name, an empty argument or one that starts with '-' is not taken as a name and ends
    // as an unknown argument.
    if (!option && naming && !run_named && !arg.empty() && arg[0] != '-') {
      // The run that --undo names, or the player that --history does.
      (undoing ? line.undo_run : line.history_name) = arg;
      run_named = true;
      continue;
    }
    if (!option) return Refuse(program, "unknown argument '" + Shown(arg) + "'");
    // Both spellings of an option share one flag, so "-n --dry-run" counts as a repeat.
    if (*option) return Refuse(program, "argument '" + Shown(arg) + "' repeats an earlier option");
    *option = true;
  }
  // From the next three checks on, list, partial and from each imply undo, and the later checks
  // rely on it: --rotate-log and --last test undo alone to keep all three out.
  if (list && !undo) return Refuse(program, "--list goes with --undo");
  if (partial && !undo) return Refuse(program, "--partial goes with --undo");
  if (from && !undo) return Refuse(program, "--from goes with --undo");
  // run_named can only mean a run here, as --history beside --undo is refused further down. --wait
  // and --json beside --list are left to later checks with their own messages.
  if (list && (run_named || dry_run || partial || from))
    return Refuse(program, "--undo --list takes neither a run nor another option");
  if (rotate_log && (undo || dry_run || json || history || last || wait))
    return Refuse(program, "--rotate-log takes no other option");
  if (last && (undo || dry_run || json || history))
    return Refuse(program, "--last takes no other option");
  if (undo && history) return Refuse(program, "--undo and --history are two requests");
  if (undo && json) return Refuse(program, "--undo gives no --json report");
  if (history && dry_run)
    return Refuse(program, "--history changes nothing: it takes no --dry-run");
  if (list && wait) return Refuse(program, "--undo --list only reads: it takes no --wait");
  // At most one of last and history is still set at this point, so the message names the right
  // option.
  if ((last || history) && wait)
    return Refuse(program,
                  std::string(last ? "--last" : "--history") + " only reads: it takes no --wait");
  // The order is the precedence. undo stands before dry_run so that "--undo --dry-run" becomes
  // kUndo with undo_dry_run set, and not a dry run of the checker. With no flag set the request
  // stays kRun.
  if (help) line.request = CommandLine::kHelp;
  else if (version) line.request = CommandLine::kVersion;
  else if (rotate_log) line.request = CommandLine::kRotateLog;
  else if (last) line.request = CommandLine::kLast;
  else if (undo) line.request = CommandLine::kUndo;
  else if (history) line.request = CommandLine::kHistory;
  else if (dry_run) line.request = CommandLine::kDryRun;
  line.undo_list = list;
  line.undo_dry_run = undo && dry_run;
  line.undo_partial = partial;
  line.json = json;
  line.wait = wait;
  return line;
}

// An unusable directory is reported inside the text and does not prevent the help from being
// shown.
std::string UsageText(const ProgramText& program, const InstallDir& dir) {
  std::string text = std::string("Usage: ") + program.synopsis + "\n" + program.description;
  text += "\nInstallation directory, which holds STATWRD.DAT and WARNMSG.DAT:\n  ";
  // STATWARDEN_DIR can hold any byte: none of them may reach the terminal
  // as a control code (in UTF-8 terms, as the terminal reads it).
  if (!dir.error.empty()) {
    // The message the program stops with at start, exit code 1.
    text += "none that can be used: " + ShownOnTerminal(dir.error) + "\n";
  } else if (dir.path.empty()) {
    text += "the current directory (the program's own path cannot be read)\n";
  } else {
    text += ShownOnTerminal(dir.path) + " (" + dir.source + ")\n";
  }
  // Each paragraph below hangs on the flag that makes the parser accept its options, so a new
  // option needs a change in both places.
  text += "\nOptions:\n";
  if (program.takes_dry_run)
    text +=
        "  -n, --dry-run   show the table and total of a run and what WARNMSG.DAT\n"
        "                  would send, changing nothing: no file of the game, the log\n"
        "                  or the settings is written or locked\n";
  if (program.takes_undo)
    text +=
        "      --undo [RUN]\n"
        "                  take back what a run wrote into PLAYER.DAT: the last run, or\n"
        "                  RUN as --undo --list names it; a record changed since is\n"
        "                  kept. With --dry-run it only says what it would do. The\n"
        "                  warning mail and the news are not taken back. Only a\n"
        "                  journal of yours or root's is applied\n"
        "      --from USER with --undo: a journal of USER's is applied too (the\n"
        "                  timer's runs: --from statwarden)\n"
        "      --partial   with --undo: a damaged journal's good entries are put back\n"
        "      --undo --list\n"
        "                  the runs that can be undone, newest first: when, by whom,\n"
        "                  how each ended, its records, violations and first players\n"
        "      --last      the newest run as --undo --list tells it, and the date\n"
        "                  STATWRD.DAT holds; exit code 0 when it finished, 1 when it\n"
        "                  stopped or failed, or no run is known\n";
  if (program.takes_reports)
    text +=
        "      --json      the run (or the dry run) as usual, but standard output is\n"
        "                  one JSON object in place of the table (see the README)\n"
        "      --history [NAME]\n"
        "                  the players STATWRD.LOG shows cut, repeat offenders first;\n"
        "                  with NAME, every night of that player. Reads only\n";
  if (program.takes_rotate_log)
    text +=
        "      --rotate-log\n"
        "                  STATWRD.LOG becomes STATWRD.LOG.1, each older one moving up\n"
        "                  by one (8 kept), once no run is writing it\n";
  if (program.takes_wait)
    text +=
        "      --wait      when another statwrd is at work in this installation, wait\n"
        "                  for it to end (without it: a line on standard error, exit\n"
        "                  1, nothing done)\n";
  text +=
      "  -h, --help      show this text\n"
      "  -V, --version   show the version\n"
      "\nExit codes: 0 done; 1 after a failure message (also when the run went on);\n"
      "  2 an argument refused; 2-162 a run-time error, its DOS error number\n"
      "  (\"Runtime error NNN\": 2 file not found, 3 path not found, 5 access\n"
      "  denied, 101 write error); 129 SIGHUP, 143 SIGTERM; 141 output to a\n"
      "  pipe whose reader went away; 255 Ctrl-C.\n"
      "\nThe rest is in the manual page and in the README of this build:\n";
  text += "  " + ManualCommand(program) + "\n";
  text += "  " + ReadmePath() + "\n";
  return text;
}

// With a manual directory built in, the page is named by its file, as in "man -l DIR/statwrd.1";
// without one, man finds it by name.
std::string ManualCommand(const ProgramText& program) {
  std::string man_dir = WARDEN_MAN_DIR;
  if (man_dir.empty()) return std::string("man ") + program.name;
  return "man -l " + man_dir + "/" + program.name + ".1";
}

std::string ReadmePath() { return WARDEN_README; }

std::string VersionText(const ProgramText& program) {
  return std::string(program.name) + " " + kVersionNumber + "\n";
}

namespace {

// Writes the answer; a failed write (standard output on a full disk) is
// no success.
int Answer(const ProgramText& program, const std::string& text, FILE* stream, int code) {
  // fputs may only fill the buffer, so a full disk can show up first at the flush; both results
  // count.
  if (fputs(text.c_str(), stream) >= 0 && fflush(stream) == 0) return code;
  // Saved at once, because the calls that print the message may change errno.
  int err = errno;
  fprintf(stderr, "%s: cannot write the answer: %s\n", program.name, strerror(err));
  return kDosWriteError;
}

}  // namespace

// Needs argc of at least 1, since the argument list starts behind the program's name.
int AnswerCommandLine(const ProgramText& program, int argc, char** argv, bool* dry_run,
                      CommandLine* whole) {
  CommandLine line = ParseCommandLine(program, std::vector<std::string>(argv + 1, argv + argc));
  *dry_run = line.request == CommandLine::kDryRun;
  // Undo, last, history and rotate-log also return kProgramRuns and leave *dry_run false, even for
  // "--undo --dry-run". A program that takes these options must pass whole to tell them from an
  // ordinary run.
  if (whole) *whole = line;
  switch (line.request) {
    case CommandLine::kHelp:
      return Answer(program, UsageText(program, FindInstallDir(OwnExecutablePath())), stdout,
                    kExitOk);
    case CommandLine::kVersion: return Answer(program, VersionText(program), stdout, kExitOk);
    case CommandLine::kRefused: return Answer(program, line.refusal, stderr, kExitRefusedArgument);
    default: return kProgramRuns;
  }
}

int BeginProgram(const ProgramText& program, int argc, char** argv, bool* dry_run, std::string* dir,
                 CommandLine* line) {
  if (!OpenStandardDescriptors()) {
    fprintf(stderr, "%s: cannot open %s for a closed standard descriptor\n", program.name,
            kNullDevice);
    return kExitFailure;
  }
  int answered = AnswerCommandLine(program, argc, argv, dry_run, line);
  // Help, version and refusals leave here, before the directory is checked, so they work where a
  // run would be stopped.
  if (answered != kProgramRuns) return answered;
  // A directory that cannot be used stops the program before any file is
  // touched.
  InstallDir found = FindInstallDir(OwnExecutablePath());
  if (!found.error.empty()) {
    fprintf(stderr, "%s\n", ShownOnTerminal(found.error).c_str());
    return kExitFailure;
  }
  // Root on a directory that others may write would go wherever they
  // point it; it is refused before any file is touched.
  std::string refusal = RootRunRefusal(program.name, found.path);
  if (!refusal.empty()) {
    fprintf(stderr, "%s\n", ShownOnTerminal(refusal).c_str());
    return kExitFailure;
  }
  *dir = found.path;
  // *dir is set only on this path; after any exit code it is as the caller left it.
  return kProgramRuns;
}

}  // namespace warden
