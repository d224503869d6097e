// ward-cfg: the configuration editor. Its only options are --help and
// --version, answered before anything else. On a terminal it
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
#include "platform/install_dir.h"
#include "platform/platform.h"
#include "platform/scripted_console.h"
#include "platform/sgr.h"
#include "platform/standard_fds.h"
#include "platform/terminal_console.h"
#include "platform/terminal_mode.h"
#include "support/command_line.h"

int main(int argc, char** argv) {
  using namespace warden;
  // Before anything opens a file, so that no data file can become the
  // console.
  if (!OpenStandardDescriptors()) {
    fprintf(stderr, "ward-cfg: cannot open /dev/null for a closed standard descriptor\n");
    return kExitFailure;
  }
  bool dry_run = false;  // the editor has none
  int answered = AnswerCommandLine(kWardCfgText, argc, argv, &dry_run);
  if (answered >= 0) return answered;
  // A directory that cannot be used stops the program before any file is
  // touched.
  InstallDir dir = FindInstallDir(OwnExecutablePath());
  if (!dir.error.empty()) {
    fprintf(stderr, "%s\n", dir.error.c_str());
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
    platform.set_program_dir(dir.path);
    return RunEditor(platform);
  }

  int tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (tty < 0) tty = 0;
  // The screens use 80 columns and 24 rows (row 25 of the model stays
  // empty, so the 80x24 terminal that most emulators open will do); a
  // smaller terminal is told so before any file is touched.
  int columns, rows;
  if (TerminalSize(tty, &columns, &rows) && (columns < kScreenWidth || rows < kUsedRows)) {
    fprintf(stderr, "ward-cfg needs a terminal of at least %dx%d characters; this one is %dx%d.\n",
            kScreenWidth, kUsedRows, columns, rows);
    return kExitFailure;
  }
  const char* term = getenv("TERM");
  TerminalConsole console(tty, tty, TermHasBrightColours(term ? term : ""));
  console.Start();
  Platform platform(files, console, clock, OwnExecutablePath());
  platform.set_program_dir(dir.path);
  return RunEditor(platform);
}
