// The console the editor holds. Wine's console, and Windows' before 10,
// take no virtual-terminal sequences (they land in the cells as text), so
// the editor draws through the console API instead (console_window-win32.h)
// on a screen buffer of its own, the console's form of the alternate
// screen: the window shows it while the editor runs and the user's buffer,
// untouched, once it ends. Keys come as the console's key events, with
// processed input off so that Ctrl-C is a key (Ctrl-Break still comes
// through the control handler). The modes and the active buffer are put
// back however the program ends: ReleaseTerminal, the control handler when
// the window closes, a crash (ReleaseHeldConsole).
#include "console/terminal_mode.h"

#include <io.h>
#include <windows.h>

#include "host/win32_host.h"

namespace warden {

namespace {

struct HeldConsole {
  volatile LONG held = 0;
  HANDLE in = INVALID_HANDLE_VALUE, out = INVALID_HANDLE_VALUE;
  HANDLE screen = INVALID_HANDLE_VALUE;  // the editor's own buffer
  bool have_in = false, have_out = false;
  DWORD in_mode = 0;
  UINT output_cp = 0;
};
HeldConsole g_console;

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// The user's buffer shown again, the input modes as they were.
void GiveBack() {
  if (g_console.have_out) SetConsoleActiveScreenBuffer(g_console.out);
  if (g_console.have_in) SetConsoleMode(g_console.in, g_console.in_mode);
}

// A buffer as wide and as high as the window, and never less than the
// 80x25 screen, so that the window has no scroll bars to show.
HANDLE MakeScreenBuffer() {
  HANDLE screen =
      CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (screen == INVALID_HANDLE_VALUE) return screen;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(g_console.out, &info)) {
    SHORT columns = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
    SHORT rows = static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1);
    COORD size{columns < 80 ? SHORT{80} : columns, rows < 25 ? SHORT{25} : rows};
    SetConsoleScreenBufferSize(screen, size);
  }
  SetConsoleTextAttribute(screen, 0x07);
  return screen;
}

}  // namespace

bool HoldTerminal(int mode_fd, int out_fd) {
  if (g_console.held) return false;
  g_console.in = HandleOf(mode_fd);
  g_console.out = HandleOf(out_fd);
  g_console.have_in = GetConsoleMode(g_console.in, &g_console.in_mode);
  DWORD out_mode;
  g_console.have_out = GetConsoleMode(g_console.out, &out_mode);
  g_console.output_cp = GetConsoleOutputCP();
  InterlockedExchange(&g_console.held, 1);
  return true;
}

bool TerminalHeld() { return g_console.held != 0; }

HANDLE HeldScreenBuffer() { return g_console.screen; }

void TakeTerminal() {
  // Key events only: no echo, no line editing, Ctrl-C and Ctrl-S as keys;
  // size changes reported for the repaint.
  if (g_console.have_in) SetConsoleMode(g_console.in, ENABLE_WINDOW_INPUT);
  if (!g_console.have_out) return;
  SetConsoleOutputCP(CP_UTF8);  // for what the program reports on leaving
  if (g_console.screen == INVALID_HANDLE_VALUE) g_console.screen = MakeScreenBuffer();
  if (g_console.screen != INVALID_HANDLE_VALUE) SetConsoleActiveScreenBuffer(g_console.screen);
}

void LendTerminal() { GiveBack(); }

void DropTerminal() {
  if (InterlockedExchange(&g_console.held, 0) == 0) return;
  GiveBack();
  if (g_console.output_cp) SetConsoleOutputCP(g_console.output_cp);
}

// The code page stays UTF-8 for what the program reports on standard
// output after the screen; it goes back at the process's end
// (RestoreConsoleCodePage, atexit).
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

}  // namespace warden
