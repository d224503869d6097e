// ward-cfg: the configuration editor. It takes no options. On a terminal it
// is full-screen; with standard input from a pipe or a file it takes its
// keys from there and prints the final screen (scripted use).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "editor/editor_run.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/halt.h"
#include "platform/platform.h"
#include "platform/scripted_console.h"
#include "platform/sgr.h"
#include "platform/standard_fds.h"
#include "platform/terminal_console.h"

int main() {
  using namespace warden;
  // Before anything opens a file, so that no data file can become the
  // console.
  if (!OpenStandardDescriptors()) {
    fprintf(stderr, "ward-cfg: cannot open /dev/null for a closed standard descriptor\n");
    return kExitFailure;
  }
  Files files;
  SystemClock clock;
  // A SIGINT from outside acts as Ctrl-C does from the keyboard; SIGTERM
  // and SIGHUP end a scripted run the same way (on a terminal the
  // console's own handlers give the terminal back first).
  InstallBreakHandler();
  InstallEndSignalHandlers();

  if (!isatty(0)) {
    ScriptedConsole console(0, 1);
    Platform platform(files, console, clock, OwnExecutablePath());
    return RunEditor(platform);
  }

  int tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (tty < 0) tty = 0;
  // The screens need all 80x25 cells; a smaller terminal is told so before
  // any file is touched.
  int columns, rows;
  if (TerminalSize(tty, &columns, &rows) && (columns < kScreenWidth || rows < kScreenHeight)) {
    fprintf(stderr, "ward-cfg needs a terminal of at least %dx%d characters; this one is %dx%d.\n",
            kScreenWidth, kScreenHeight, columns, rows);
    return kExitFailure;
  }
  const char* term = getenv("TERM");
  TerminalConsole console(tty, tty, TermHasBrightColours(term ? term : ""));
  console.Start();
  Platform platform(files, console, clock, OwnExecutablePath());
  return RunEditor(platform);
}
