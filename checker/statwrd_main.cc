// statwrd: the checker. It takes no options.
#include "checker/checker_run.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/program_host.h"

int main() {
  using namespace warden;
  StartProgram();
  Files files;
  std::unique_ptr<Console> console = OpenLineConsole();
  SystemClock clock;
  Platform platform(files, *console, clock, OwnExecutablePath());
  return RunChecker(platform);
}
