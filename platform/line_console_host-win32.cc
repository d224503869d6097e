// statwrd's console on Windows, in a file of its own so that statwrd links
// none of the editor's consoles.
#include <windows.h>

#include <cstdlib>

#include "console/console_lines-win32.h"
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
  if (!GetConsoleMode(out, &mode)) return std::make_unique<LineConsole>(1, false, false);
  // A console window: whole lines in the console's own colours. What the
  // run reports outside the lines goes out as UTF-8; the code page the
  // window had is put back at the end.
  g_saved_output = SavedOutput{out, mode, GetConsoleOutputCP()};
  atexit(RestoreOutput);
  SetConsoleOutputCP(CP_UTF8);
  const char* no_colour = getenv("NO_COLOR");
  return std::make_unique<ConsoleLines>(out, !(no_colour && *no_colour));
}

}  // namespace warden
