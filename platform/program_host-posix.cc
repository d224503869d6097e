#include "platform/program_host.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/line_console.h"
#include "platform/platform.h"
#include "platform/scripted_console.h"
#include "platform/sgr.h"
#include "platform/terminal_console.h"

namespace warden {

namespace {
void OnInterrupt(int) { RequestBreak(); }

bool TermBright() {
  const char* term = getenv("TERM");
  return TermHasBrightColours(term ? term : "");
}
}  // namespace

void InstallBreakHandler() {
  struct sigaction sa{};
  sa.sa_handler = OnInterrupt;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, nullptr);
}

std::string OwnExecutablePath() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  path[n] = '\0';
  return path;
}

void StartProgram() {
  InstallBreakHandler();
  signal(SIGPIPE, SIG_IGN);
}

std::unique_ptr<Console> OpenLineConsole() {
  return std::make_unique<LineConsole>(1, LineConsole::StdoutWantsColour(), TermBright());
}

std::unique_ptr<Console> OpenEditorConsole() {
  if (!isatty(0)) return std::make_unique<ScriptedConsole>(0, 1);
  int tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (tty < 0) tty = 0;
  // The screens need all 80x25 cells; a smaller terminal is told so before
  // any file is touched.
  int columns, rows;
  if (TerminalSize(tty, &columns, &rows) && (columns < kScreenWidth || rows < kScreenHeight)) {
    fprintf(stderr, "ward-cfg needs a terminal of at least %dx%d characters; this one is %dx%d.\n",
            kScreenWidth, kScreenHeight, columns, rows);
    return nullptr;
  }
  auto console = std::make_unique<TerminalConsole>(tty, tty, TermBright());
  console->Start();
  return console;
}

}  // namespace warden
