// The console window the editor holds, in virtual-terminal mode: keys come
// as the sequences the key decoder knows (Ctrl-C as a key, processed input
// off; Ctrl-Break through the control handler), the output takes the same
// escape sequences as a terminal, in UTF-8. Its modes and code page are put
// back however the program ends: ReleaseTerminal, the control handler when
// the window closes, a crash (ReleaseHeldConsole).
#include "console/terminal_mode.h"

#include <io.h>
#include <windows.h>

#include <string_view>

#include "host/win32_host.h"

namespace warden {

namespace {

struct HeldConsole {
  volatile LONG held = 0;
  HANDLE in = INVALID_HANDLE_VALUE, out = INVALID_HANDLE_VALUE;
  bool have_in = false, have_out = false;
  DWORD in_mode = 0, out_mode = 0;
  UINT output_cp = 0;
};
HeldConsole g_console;

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// A console that went away takes nothing more; its end is the console's
// to notice.
void Send(std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD n = 0;
    if (!WriteFile(g_console.out, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) ||
        n == 0)
      return;
    bytes.remove_prefix(n);
  }
}

// The farewell that follows is UTF-8: the code page goes back last, in
// GiveBackCodePage.
void GiveBack() {
  Send(kLeaveScreen);
  if (g_console.have_in) SetConsoleMode(g_console.in, g_console.in_mode);
  if (g_console.have_out) SetConsoleMode(g_console.out, g_console.out_mode);
}

}  // namespace

bool HoldTerminal(int mode_fd, int out_fd) {
  if (g_console.held) return false;
  g_console.in = HandleOf(mode_fd);
  g_console.out = HandleOf(out_fd);
  g_console.have_in = GetConsoleMode(g_console.in, &g_console.in_mode);
  g_console.have_out = GetConsoleMode(g_console.out, &g_console.out_mode);
  g_console.output_cp = GetConsoleOutputCP();
  InterlockedExchange(&g_console.held, 1);
  return true;
}

bool TerminalHeld() { return g_console.held != 0; }

void TakeTerminal() {
  // Keys as sequences, Ctrl-C and Ctrl-S as bytes, no echo, no line
  // editing; size changes reported for the repaint.
  if (g_console.have_in)
    SetConsoleMode(g_console.in, ENABLE_VIRTUAL_TERMINAL_INPUT | ENABLE_WINDOW_INPUT);
  if (g_console.have_out)
    SetConsoleMode(g_console.out, ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING |
                                      DISABLE_NEWLINE_AUTO_RETURN);
  SetConsoleOutputCP(CP_UTF8);
  Send(kTakeScreen);
}

void LendTerminal() { GiveBack(); }

void DropTerminal() {
  if (InterlockedExchange(&g_console.held, 0) == 0) return;
  GiveBack();
  if (g_console.output_cp) SetConsoleOutputCP(g_console.output_cp);
}

// The code page stays UTF-8 for the farewell the console writes next; it
// goes back at the process's end (RestoreConsoleCodePage, atexit).
void ReleaseTerminal() {
  InterlockedExchange(&g_console.held, 0);
  GiveBack();
}

void ReleaseHeldConsole() { DropTerminal(); }

void RestoreConsoleCodePage() {
  if (g_console.output_cp) SetConsoleOutputCP(g_console.output_cp);
}

bool TerminalSize(int fd, int* columns, int* rows) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(HandleOf(fd), &info)) return false;
  *columns = info.srWindow.Right - info.srWindow.Left + 1;
  *rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  return *columns > 0 && *rows > 0;
}

bool ConsoleTakesSequences(int out_fd) {
  HANDLE out = HandleOf(out_fd);
  DWORD mode;
  if (!GetConsoleMode(out, &mode)) return false;
  if (!SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) return false;
  SetConsoleMode(out, mode);
  return true;
}

}  // namespace warden
