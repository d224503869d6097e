// statwrd's console on POSIX, in a file of its own so that statwrd links
// none of the editor's consoles.
#include <unistd.h>

#include <cstdlib>

#include "console/line_console.h"
#include "console/sgr.h"
#include "platform/program_host.h"

namespace warden {

namespace {
bool TermBright() {
  const char* term = getenv("TERM");
  return TermHasBrightColours(term ? term : "");
}
}  // namespace

std::unique_ptr<Console> OpenLineConsole() {
  // Colours as LineConsole::WantsColour says for standard output.
  return std::make_unique<LineConsole>(
      1, LineConsole::WantsColour(isatty(1), getenv("NO_COLOR"), getenv("TERM")), TermBright());
}

}  // namespace warden
