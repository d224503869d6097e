// statwrd: the checker. It takes no options.
#include "checker/checker_run.h"
#include "platform/halt.h"
#include "platform/line_console.h"
#include "platform/platform.h"
#include "platform/sgr.h"
#include "platform/standard_fds.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

int main() {
  using namespace warden;
  // Before anything opens a file, so that no data file can become the
  // console.
  if (!OpenStandardDescriptors()) {
    fprintf(stderr, "statwrd: cannot open /dev/null for a closed standard descriptor\n");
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
  return RunChecker(platform);
}
