#include "platform/program_host.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/line_console.h"
#include "platform/platform.h"
#include "console/scripted_console.h"
#include "console/sgr.h"
#include "host/shown_text.h"
#include "console/terminal_console.h"
#include "console/terminal_mode.h"

namespace warden {

namespace {
void OnInterrupt(int) { RequestBreak(); }
void OnEndSignal(int signal_number) { RequestEndBySignal(signal_number); }

void Handle(int signal_number, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(signal_number, &sa, nullptr);
}

// Whether standard output gets colours (LineConsole::WantsColour).
bool StdoutWantsColour() {
  return LineConsole::WantsColour(isatty(1), getenv("NO_COLOR"), getenv("TERM"));
}

bool TermBright() {
  const char* term = getenv("TERM");
  return TermHasBrightColours(term ? term : "");
}
}  // namespace

void InstallBreakHandler() { Handle(SIGINT, OnInterrupt); }

void InstallEndSignalHandlers() {
  Handle(SIGTERM, OnEndSignal);
  Handle(SIGHUP, OnEndSignal);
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
  InstallEndSignalHandlers();
}

void IgnoreBrokenPipe() { signal(SIGPIPE, SIG_IGN); }

std::unique_ptr<FileSystem> OpenFileSystem(bool os_locks) {
  return std::make_unique<PosixFileSystem>(WatchesWanted(), os_locks);
}

std::unique_ptr<Console> OpenLineConsole() {
  return std::make_unique<LineConsole>(1, StdoutWantsColour(), TermBright());
}

std::unique_ptr<Console> OpenEditorConsole() {
  if (!isatty(0)) return std::make_unique<ScriptedConsole>(0, 1);
  // A terminal that takes no cursor moves would show the escape sequences
  // themselves: said before any file is touched.
  const char* term = getenv("TERM");
  if (term == nullptr || *term == '\0' || strcmp(term, "dumb") == 0) {
    std::string named = term == nullptr ? std::string("TERM is not set")
                                        : "TERM=" + ShownText(term) + " cannot show the screens";
    fprintf(stderr,
            "ward-cfg: %s; set TERM to the terminal's type (such as xterm-256color), or give the "
            "keys on standard input\n",
            named.c_str());
    return nullptr;
  }
  int tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (tty < 0) tty = 0;
  // A terminal too small for the screens is told so before any file is
  // touched.
  int columns, rows;
  if (TerminalSize(tty, &columns, &rows) && (columns < kScreenWidth || rows < kUsedRows)) {
    fprintf(stderr, "ward-cfg needs a terminal of at least %dx%d characters; this one is %dx%d.\n",
            kScreenWidth, kUsedRows, columns, rows);
    return nullptr;
  }
  auto console = std::make_unique<TerminalConsole>(tty, tty, TermBright());
  console->Start();
  return console;
}

}  // namespace warden
