// statwrd: the checker. Its only options are --help, --version and
// --dry-run, answered before anything else.
#include "checker/checker_run.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/program_host.h"
#include "support/command_line.h"

#include <memory>
#include <string>

int main(int argc, char** argv) {
  using namespace warden;
  bool dry_run = false;
  std::string dir;
  int stopped = BeginProgram(kStatwrdText, argc, argv, &dry_run, &dir);
  if (stopped >= 0) return stopped;
  StartProgram();
  IgnoreBrokenPipe();
  Files files;
  std::unique_ptr<Console> console = OpenLineConsole();
  SystemClock clock;
  Platform platform(files, *console, clock, OwnExecutablePath());
  platform.set_program_dir(dir);
  return RunChecker(platform, dry_run);
}
