// statwrd: the checker. Its only options are --help, --version and
// --dry-run, answered before anything else.
#include "checker/checker_run.h"
#include "platform/halt.h"
#include "platform/install_dir.h"
#include "platform/line_console.h"
#include "platform/platform.h"
#include "platform/sgr.h"
#include "platform/standard_fds.h"
#include "support/command_line.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  using namespace warden;
  // Before anything opens a file, so that no data file can become the
  // console.
  if (!OpenStandardDescriptors()) {
    fprintf(stderr, "statwrd: cannot open /dev/null for a closed standard descriptor\n");
    return kExitFailure;
  }
  bool dry_run = false;
  int answered = AnswerCommandLine(kStatwrdText, argc, argv, &dry_run);
  if (answered >= 0) return answered;
  // A directory that cannot be used stops the program before any file is
  // touched.
  InstallDir dir = FindInstallDir(OwnExecutablePath());
  if (!dir.error.empty()) {
    fprintf(stderr, "%s\n", dir.error.c_str());
    return kExitFailure;
  }
  InstallBreakHandler();
  InstallEndSignalHandlers();
  // A reader that goes away (statwrd | head) must not kill the walk midway
  // and leave its locks: the output is lost, the run finishes.
  signal(SIGPIPE, SIG_IGN);
  Files files;
  const char* term = getenv("TERM");
  LineConsole console(1, LineConsole::StdoutWantsColour(), TermHasBrightColours(term ? term : ""));
  SystemClock clock;
  Platform platform(files, console, clock, OwnExecutablePath());
  platform.set_program_dir(dir.path);
  return RunChecker(platform, dry_run);
}
