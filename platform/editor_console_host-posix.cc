// ward-cfg's consoles on POSIX, in a file of their own so that statwrd
// links none of them.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "console/scripted_console.h"
#include "console/sgr.h"
#include "console/terminal_console.h"
#include "console/terminal_mode.h"
#include "host/owned_fd.h"
#include "host/shown_text.h"
#include "platform/program_host.h"

namespace warden {

namespace {
bool TermBright() {
  const char* term = getenv("TERM");
  return TermHasBrightColours(term ? term : "");
}
}  // namespace

std::unique_ptr<Console> OpenEditorConsole() {
  if (!isatty(0)) return std::make_unique<ScriptedConsole>(0, 1);
  // A terminal that takes no cursor moves would show the escape sequences
  // themselves: said before any file is touched.
  const char* term = getenv("TERM");
  if (term == nullptr || *term == '\0' || strcmp(term, "dumb") == 0) {
    std::string named = term == nullptr
                            ? std::string("TERM is not set")
                            : "TERM=" + ShownOnTerminal(term) + " cannot show the screens";
    fprintf(stderr,
            "ward-cfg: %s; set TERM to the terminal's type (such as xterm-256color), or give the "
            "keys on standard input\n",
            named.c_str());
    return nullptr;
  }
  // The terminal itself, whatever standard output is; the console closes
  // it when it is done.
  OwnedFd own_tty(open("/dev/tty", O_RDWR | O_CLOEXEC));
  int tty = own_tty.valid() ? own_tty.get() : 0;
  // A terminal too small for the screens is told so before any file is
  // touched.
  int columns, rows;
  if (TerminalSize(tty, &columns, &rows) && (columns < kScreenWidth || rows < kUsedRows)) {
    fprintf(stderr, "ward-cfg needs a terminal of at least %dx%d characters; this one is %dx%d.\n",
            kScreenWidth, kUsedRows, columns, rows);
    return nullptr;
  }
  auto console = std::make_unique<TerminalConsole>(tty, tty, TermBright());
  console->Own(std::move(own_tty));
  console->Start();
  return console;
}

}  // namespace warden
