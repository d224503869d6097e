// The editor's console on a Windows console window, in virtual-terminal
// mode: the drawing half (terminal_console.cc) sends the same escape
// sequences as to a terminal, UTF-8 CP437 glyphs in PC colours, and the
// keys come back as the sequences the key decoder knows. Ctrl-C is a key
// (processed input off); Ctrl-Break comes through the control handler.
// The console's modes and code page are put back however the program ends:
// Finish, the control handler when the window closes, a crash.
#include <io.h>
#include <windows.h>

#include <cerrno>

#include "platform/platform.h"
#include "platform/terminal_console.h"
#include "platform/win32_host.h"

namespace warden {

namespace {

struct HeldConsole {
  volatile LONG held = 0;
  HANDLE in = INVALID_HANDLE_VALUE, out = INVALID_HANDLE_VALUE;
  DWORD in_mode = 0, out_mode = 0;
  UINT output_cp = 0;
};
HeldConsole g_console;
volatile LONG g_repaint = 0;

// Colours reset, autowrap on, cursor shown, as the shell expects them.
const char kRelease[] = "\x1b[0m\x1b[?7h\x1b[?25h";
// The editor draws on the console's alternate screen buffer, so that the
// shell's screen (and its cursor) is back as it was when the editor lets go.
const char kLeaveScreen[] = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";
const char kTake[] = "\x1b[?1049h\x1b[?7l";  // the alternate screen, autowrap off

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// False when the console is gone.
bool WriteAll(HANDLE h, const char* bytes, size_t size) {
  while (size > 0) {
    DWORD n = 0;
    if (!WriteFile(h, bytes, static_cast<DWORD>(size), &n, nullptr) || n == 0) return false;
    bytes += n;
    size -= n;
  }
  return true;
}

}  // namespace

void ReleaseHeldConsole() {
  if (InterlockedExchange(&g_console.held, 0) == 0) return;
  WriteAll(g_console.out, kLeaveScreen, sizeof kLeaveScreen - 1);
  SetConsoleMode(g_console.in, g_console.in_mode);
  SetConsoleMode(g_console.out, g_console.out_mode);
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

void TerminalConsole::Start() {
  if (started_ || g_console.held) return;
  started_ = true;
  g_console.in = HandleOf(in_fd_);
  g_console.out = HandleOf(out_fd_);
  bool have_in = GetConsoleMode(g_console.in, &g_console.in_mode);
  bool have_out = GetConsoleMode(g_console.out, &g_console.out_mode);
  g_console.output_cp = GetConsoleOutputCP();
  g_repaint = 0;
  InterlockedExchange(&g_console.held, 1);
  // Keys as sequences, Ctrl-C and Ctrl-S as bytes, no echo, no line
  // editing; size changes reported for the repaint.
  if (have_in) SetConsoleMode(g_console.in, ENABLE_VIRTUAL_TERMINAL_INPUT | ENABLE_WINDOW_INPUT);
  if (have_out)
    SetConsoleMode(g_console.out, ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING |
                                      DISABLE_NEWLINE_AUTO_RETURN);
  SetConsoleOutputCP(CP_UTF8);
  WriteAll(g_console.out, kTake, sizeof kTake - 1);
  QuerySize();
  Invalidate();
}

void TerminalConsole::Finish() {
  if (finished_) return;
  // The last screen is sent: a console without an alternate screen keeps
  // it, as DOS leaves it.
  Flush();
  finished_ = true;
  if (!started_) {
    out_ += kRelease;
    WriteOut();
    return;
  }
  if (InterlockedExchange(&g_console.held, 0) == 0) return;  // the handler did it
  WriteAll(g_console.out, kLeaveScreen, sizeof kLeaveScreen - 1);
  bytes_written_ += sizeof kLeaveScreen - 1;
  // The farewell is UTF-8, sent before the code page goes back.
  SayFarewell();
  SetConsoleMode(g_console.in, g_console.in_mode);
  SetConsoleMode(g_console.out, g_console.out_mode);
  if (g_console.output_cp) SetConsoleOutputCP(g_console.output_cp);
}

void TerminalConsole::Report(std::string_view text) {
  Finish();
  WriteAll(HandleOf(1), text.data(), text.size());
}

bool TerminalConsole::OnSignal() {
  if (BreakRequested()) return true;
  // Not a break: the window changed size.
  if (started_) {
    InterlockedExchange(&g_repaint, 1);
    Flush();
  }
  return false;
}

bool TerminalConsole::TakeRepaint(bool* resized) {
  if (InterlockedExchange(&g_repaint, 0) == 0) return false;
  *resized = true;
  return true;
}

void TerminalConsole::WriteOut() {
  if (write_error_ == 0 && !WriteAll(HandleOf(out_fd_), out_.data(), out_.size()))
    write_error_ = EIO;
  bytes_written_ += static_cast<long long>(out_.size());
  out_.clear();
}

}  // namespace warden
