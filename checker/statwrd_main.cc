// statwrd: the checker. Its options are --help, --version, --dry-run,
// --undo, --last, --json, --history, --wait and --rotate-log, answered
// before anything else.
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
  // With --json the run's own console is kept from standard output, which
  // gets the report alone.
  std::unique_ptr<KeptConsole> kept;
  if (line.json) kept = std::make_unique<KeptConsole>(*console);
  Platform platform(files, kept ? *kept : *console, clock, OwnExecutablePath());
  platform.set_program_dir(dir);
  // One run at a time per installation, taken before anything else is
  // touched; the undo's list, --last and --history only read.
  OwnedHandle run_lock(*file_system);
  bool only_reads = (line.request == CommandLine::kUndo && line.undo_list) ||
                    line.request == CommandLine::kLast || line.request == CommandLine::kHistory;
  if (!only_reads) {
    // The log's rotation is run by a timer to wait for a run, never to
    // refuse: it always waits.
    bool wait = line.wait || line.request == CommandLine::kRotateLog;
    int code = platform.Run("statwrd", [&] { TakeRunLock(platform, wait, &run_lock); });
    if (code != kExitOk) return code;
  }
  if (line.request == CommandLine::kLast) return RunLast(platform);
  if (line.request == CommandLine::kRotateLog) return RunRotateLog(platform);
  if (line.request == CommandLine::kUndo)
    return RunUndo(platform, {line.undo_run, line.undo_list, line.undo_dry_run, line.undo_partial,
                              line.undo_from});
  if (line.request == CommandLine::kHistory)
    return RunHistory(platform, line.history_name, kept.get());
  return RunChecker(platform, dry_run, kept.get());
}
