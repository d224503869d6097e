// statwrd: the checker. Its options are --help, --version, --dry-run,
// --undo, --last, --json, --history and --rotate-log, answered before
// anything else.
#include "checker/checker_run.h"
#include "checker/history_run.h"
#include "checker/log_rotation.h"
#include "checker/undo_run.h"
#include "host/clock.h"
#include "files/files.h"
#include "platform/platform.h"
#include "platform/program_host.h"
#include "console/kept_console.h"
#include "support/command_line.h"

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
  // With --json the run's own console is kept from standard output, which
  // gets the report alone.
  std::unique_ptr<KeptConsole> kept;
  if (line.json) kept = std::make_unique<KeptConsole>(*console);
  Platform platform(files, kept ? *kept : *console, clock, OwnExecutablePath());
  platform.set_program_dir(dir);
  if (line.request == CommandLine::kLast) return RunLast(platform);
  if (line.request == CommandLine::kRotateLog) return RunRotateLog(platform);
  if (line.request == CommandLine::kUndo)
    return RunUndo(platform, {line.undo_run, line.undo_list, line.undo_dry_run, line.undo_partial,
                              line.undo_from});
  if (line.request == CommandLine::kHistory)
    return RunHistory(platform, line.history_name, kept.get());
  return RunChecker(platform, dry_run, kept.get());
}
