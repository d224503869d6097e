// ward-cfg: the configuration editor. Its only options are --help and
// --version, answered before anything else. On a terminal it
// is full-screen; with standard input from a pipe or a file it takes its
// keys from there and prints the final screen (scripted use).
#include "editor/editor_run.h"
#include "host/clock.h"
#include "files/files.h"
#include "host/exit_codes.h"
#include "platform/platform.h"
#include "platform/program_host.h"
#include "support/command_line.h"

#include <memory>
#include <string>

int main(int argc, char** argv) {
  using namespace warden;
  bool dry_run = false;  // the editor has none
  std::string dir;
  int stopped = BeginProgram(kWardCfgText, argc, argv, &dry_run, &dir);
  if (stopped != kProgramRuns) return stopped;
  // A SIGINT from outside acts as Ctrl-C does from the keyboard; SIGTERM
  // and SIGHUP end a scripted run the same way (on a terminal the
  // console's own handlers give the terminal back first).
  StartProgram();
  std::unique_ptr<Console> console = OpenEditorConsole();
  if (!console) return kExitFailure;
  Files files;
  SystemClock clock;
  Platform platform(files, *console, clock, OwnExecutablePath());
  platform.set_program_dir(dir);
  return RunEditor(platform);
}
