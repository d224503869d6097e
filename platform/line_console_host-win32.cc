// statwrd's console on Windows, in a file of its own so that statwrd links
// none of the editor's consoles.
#include <windows.h>

#include <cstdlib>

#include "console/line_console.h"
#include "platform/program_host.h"

namespace warden {

namespace {
struct SavedOutput {
  HANDLE out = INVALID_HANDLE_VALUE;
  DWORD mode = 0;
  UINT cp = 0;
};
SavedOutput g_saved_output;

void RestoreOutput() {
  SetConsoleMode(g_saved_output.out, g_saved_output.mode);
  SetConsoleOutputCP(g_saved_output.cp);
}

}  // namespace

std::unique_ptr<Console> OpenLineConsole() {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode;
  bool colour = false;
  if (GetConsoleMode(out, &mode)) {
    // A console window: UTF-8 glyphs, and colours where it takes the
    // sequences (Windows 10 and later), both put back at the end.
    g_saved_output = SavedOutput{out, mode, GetConsoleOutputCP()};
    atexit(RestoreOutput);
    SetConsoleOutputCP(CP_UTF8);
    const char* no_colour = getenv("NO_COLOR");
    colour = !(no_colour && *no_colour) &&
             SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  }
  return std::make_unique<LineConsole>(1, colour, true);
}

}  // namespace warden
