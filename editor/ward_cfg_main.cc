// ward-cfg: the configuration editor. Its only options are --help and
// --version, answered before anything else. On a terminal it
// is full-screen; with standard input from a pipe or a file it takes its
// keys from there and prints the final screen (scripted use).
#include "editor/editor_run.h"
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
    fprintf(stderr, "ward-cfg: cannot open %s for a closed standard descriptor\n", kNullDevice);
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
  // A SIGINT from outside acts as Ctrl-C does from the keyboard; SIGTERM
  // and SIGHUP end a scripted run the same way (on a terminal the
  // console's own handlers give the terminal back first).
  StartProgram();
  std::unique_ptr<Console> console = OpenEditorConsole();
  if (!console) return kExitFailure;
  Files files;
  SystemClock clock;
  Platform platform(files, *console, clock, OwnExecutablePath());
  platform.set_program_dir(dir.path);
  return RunEditor(platform);
}
