// statwrd: the checker. Its options are --help, --version, --dry-run,
// --undo and --wait, answered before anything else.
#include "checker/checker_run.h"
#include "checker/undo_run.h"
#include "host/clock.h"
#include "files/files.h"
#include "platform/platform.h"
#include "platform/program_host.h"
#include "support/command_line.h"
#include "support/run_lock.h"

#include <memory>
#include <string>

int main(int argc, char** argv) {
  using namespace warden;
  bool dry_run = false;
  std::string dir;
  CommandLine line;
  int stopped = BeginProgram(kStatwrdText, argc, argv, &dry_run, &dir, &line);
  if (stopped != kProgramRuns) return stopped;
  StartProgram();
  IgnoreBrokenPipe();
  SystemClock clock;
  std::unique_ptr<FileSystem> file_system = OpenFileSystem();
  Files files(*file_system, clock);
  std::unique_ptr<Console> console = OpenLineConsole();
  Platform platform(files, *console, clock, OwnExecutablePath());
  platform.set_program_dir(dir);
  // One run at a time per installation, taken before anything else is
  // touched; the list of the undo only reads.
  OwnedHandle run_lock(*file_system);
  if (!(line.request == CommandLine::kUndo && line.undo_list)) {
    int code = platform.Run("statwrd", [&] { TakeRunLock(platform, line.wait, &run_lock); });
    if (code != kExitOk) return code;
  }
  if (line.request == CommandLine::kUndo)
    return RunUndo(platform, {line.undo_run, line.undo_list, line.undo_dry_run});
  return RunChecker(platform, dry_run);
}
