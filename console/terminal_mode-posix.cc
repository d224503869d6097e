#include "console/terminal_mode.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <string_view>

#include "host/write_all.h"

namespace warden {

namespace {

// What the signal handlers need of the held terminal, ready before they
// are installed.
struct HeldTerminal {
  volatile sig_atomic_t held = 0;
  int mode_fd = -1;  // whose termios modes are changed
  int out_fd = -1;
  bool have_modes = false;  // false when mode_fd is no terminal
  termios saved{}, raw{};
};
HeldTerminal g_terminal;

// A terminal that went away takes nothing more; its end is the console's
// to notice.
void Send(std::string_view bytes) { (void)WriteAll(g_terminal.out_fd, bytes); }

void GiveBack(int when) {
  Send(kLeaveScreen);
  if (g_terminal.have_modes) tcsetattr(g_terminal.mode_fd, when, &g_terminal.saved);
}

}  // namespace

bool HoldTerminal(int mode_fd, int out_fd) {
  if (g_terminal.held) return false;
  g_terminal.mode_fd = mode_fd;
  g_terminal.out_fd = out_fd;
  g_terminal.have_modes = tcgetattr(mode_fd, &g_terminal.saved) == 0;
  if (g_terminal.have_modes) {
    termios& raw = g_terminal.raw;
    raw = g_terminal.saved;
    raw.c_iflag &= ~(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | INPCK | PARMRK);
    raw.c_lflag &= ~(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
  }
  g_terminal.held = 1;
  return true;
}

bool TerminalHeld() { return g_terminal.held != 0; }

void TakeTerminal() {
  if (g_terminal.have_modes) tcsetattr(g_terminal.mode_fd, TCSANOW, &g_terminal.raw);
  Send(kTakeScreen);
}

void LendTerminal() { GiveBack(TCSANOW); }

void DropTerminal() {
  if (!g_terminal.held) return;
  g_terminal.held = 0;
  GiveBack(TCSANOW);
}

void ReleaseTerminal() {
  g_terminal.held = 0;
  GiveBack(TCSADRAIN);
}

bool TerminalSize(int fd, int* columns, int* rows) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return false;
  *columns = size.ws_col;
  *rows = size.ws_row;
  return true;
}

}  // namespace warden
