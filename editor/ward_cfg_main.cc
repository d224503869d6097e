// ward-cfg: the configuration editor. It takes no options. On a terminal it
// is full-screen; with standard input from a pipe or a file it takes its
// keys from there and prints the final screen (scripted use).
#include "editor/editor_run.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/halt.h"
#include "platform/platform.h"
#include "platform/program_host.h"

int main() {
  using namespace warden;
  // A Ctrl-C from outside acts as Ctrl-C does from the keyboard.
  StartProgram();
  std::unique_ptr<Console> console = OpenEditorConsole();
  if (!console) return kExitFailure;
  Files files;
  SystemClock clock;
  Platform platform(files, *console, clock, OwnExecutablePath());
  return RunEditor(platform);
}
