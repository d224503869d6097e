// The arguments of both programs. Cron and the BBS start them with none; a
// sysop who types one gets the answer before any file is read, locked or
// written: --help, --version, the checker's --dry-run, and a refusal with
// kExitRefusedArgument for anything else.
#ifndef STATWARDEN_SUPPORT_COMMAND_LINE_H_
#define STATWARDEN_SUPPORT_COMMAND_LINE_H_

#include <string>
#include <vector>

#include "host/exit_codes.h"
#include "host/install_dir.h"

namespace warden {

// What AnswerCommandLine and BeginProgram give when the program is to run;
// every exit code is 0 or more.
constexpr int kProgramRuns = -1;

// What --help tells of a program, and whether it takes --dry-run.
struct ProgramText {
  const char* name;
  const char* synopsis;     // "statwrd [--dry-run]"
  const char* description;  // lines, each ending "\n"
  bool takes_dry_run;
  bool takes_undo;        // --undo [RUN], --undo --list, --last
  bool takes_reports;     // --json, --history [NAME]
  bool takes_wait;        // --wait: for another run of the installation
  bool takes_rotate_log;  // --rotate-log
};
extern const ProgramText kStatwrdText;
extern const ProgramText kWardCfgText;

struct CommandLine {
  enum Request { kRun, kDryRun, kHelp, kVersion, kRefused, kUndo, kLast, kHistory, kRotateLog };
  Request request = kRun;
  std::string refusal;  // for kRefused: the line for standard error
  // For kUndo: the run named after --undo ("" for the last), --list, and
  // whether --dry-run came with it.
  std::string undo_run;
  bool undo_list = false;
  bool undo_dry_run = false;
  // --partial, and the user --from names ("" without it).
  bool undo_partial = false;
  std::string undo_from;
  // --json: the run's report (or the history) as JSON on standard output.
  bool json = false;
  // For kHistory: the player named after --history ("" for all).
  std::string history_name;
  // --wait: a run (a dry run, an undo) that finds another at work in the
  // installation waits for it instead of refusing.
  bool wait = false;
};

// An argument that is not an option of the program, or an option given
// twice (-n and --dry-run are one option), is refused; otherwise --help
// wins over --version, and --version over --dry-run. --undo may be
// followed by the run to undo, and takes --list, --dry-run, --partial and
// --from USER beside it; --list, --partial or --from without --undo, or
// anything but --undo beside --list, is refused. --last and --rotate-log
// stand alone (--help and --version still win). --history may be
// followed by a player's name; --json goes with a run, a dry run or
// --history, and with neither --undo nor --history --dry-run. --wait goes
// with every request that takes the run lock: not with --undo --list,
// --last or --history, which only read.
CommandLine ParseCommandLine(const ProgramText& program, const std::vector<std::string>& args);

std::string UsageText(const ProgramText& program, const InstallDir& dir);
// Where --help sends the reader, fixed when the program was built: for an
// installed build "man statwrd" and the installed README, for any other the
// manual page and README.md of its source tree.
std::string ManualCommand(const ProgramText& program);
std::string ReadmePath();
std::string VersionText(const ProgramText& program);  // "statwrd 1.5\n"

// For main: parses the arguments and answers --help, --version and a
// refusal on standard output or standard error. Returns the exit code, or
// kProgramRuns when the program is to run (*dry_run says how).
// *line (when given) is the whole request.
int AnswerCommandLine(const ProgramText& program, int argc, char** argv, bool* dry_run,
                      CommandLine* line = nullptr);

// What both mains do before anything else: the standard descriptors made
// open (so no data file can become the console), the arguments answered,
// the installation directory found. Returns the exit code when the program
// stops there, or kProgramRuns when it is to run, with *dry_run and *dir set.
int BeginProgram(const ProgramText& program, int argc, char** argv, bool* dry_run, std::string* dir,
                 CommandLine* line = nullptr);

}  // namespace warden

#endif
