// statwrd: the checker. It takes no options.
#include "checker/checker_run.h"
#include "platform/line_console.h"
#include "platform/platform.h"
#include "platform/sgr.h"

#include <csignal>
#include <cstdlib>

int main() {
  using namespace warden;
  InstallBreakHandler();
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
