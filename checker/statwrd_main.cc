// statwrd: the checker. Its only options are --help, --version and
// --dry-run, answered before anything else.
#include "checker/checker_run.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/halt.h"
#include "platform/install_dir.h"
#include "platform/platform.h"
#include "platform/program_host.h"
#include "platform/standard_fds.h"
#include "support/command_line.h"

#include <cstdio>

int main(int argc, char** argv) {
  using namespace warden;
  // Before anything opens a file, so that no data file can become the
  // console.
  if (!OpenStandardDescriptors()) {
    fprintf(stderr, "statwrd: cannot open %s for a closed standard descriptor\n", kNullDevice);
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
  StartProgram();
  IgnoreBrokenPipe();
  Files files;
  std::unique_ptr<Console> console = OpenLineConsole();
  SystemClock clock;
  Platform platform(files, *console, clock, OwnExecutablePath());
  platform.set_program_dir(dir.path);
  return RunChecker(platform, dry_run);
}
