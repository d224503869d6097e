#include "platform/terminal_console.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/cp437.h"
#include "platform/platform.h"
#include "platform/sgr.h"

namespace warden {

namespace {

// The terminal that a console holds, as the signal handlers need it: they
// may only use what is ready here and calls that are safe in a handler.
struct HeldTerminal {
  volatile sig_atomic_t held = 0;
  int mode_fd = -1;  // whose termios modes are changed
  int out_fd = -1;
  bool have_modes = false;
  termios saved{}, raw{};
};
HeldTerminal g_terminal;
volatile sig_atomic_t g_repaint = 0;
volatile sig_atomic_t g_resized = 0;

// Colours reset, autowrap on, cursor shown: how a shell expects to find
// the terminal.
const char kRelease[] = "\x1b[0m\x1b[?7h\x1b[?25h";
// The editor draws on the terminal's alternate screen, so that the shell's
// screen (and its cursor) is back as it was when the editor lets go.
const char kLeaveScreen[] = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";
const char kTake[] = "\x1b[?1049h\x1b[?7l";  // the alternate screen, autowrap off

// False when the terminal is gone, with errno saying why.
bool WriteAll(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd out{fd, POLLOUT, 0};
      poll(&out, 1, 1000);
      continue;
    }
    if (n == 0) errno = EIO;
    if (n <= 0) return false;  // the terminal is gone
    bytes += n;
    size -= n;
  }
  return true;
}

// Both safe in a signal handler.
void ReleaseTerminal() {
  WriteAll(g_terminal.out_fd, kLeaveScreen, sizeof kLeaveScreen - 1);
  if (g_terminal.have_modes) tcsetattr(g_terminal.mode_fd, TCSANOW, &g_terminal.saved);
}

void TakeTerminal() {
  if (g_terminal.have_modes) tcsetattr(g_terminal.mode_fd, TCSANOW, &g_terminal.raw);
  WriteAll(g_terminal.out_fd, kTake, sizeof kTake - 1);
}

// Signals that end the program: the terminal is given back, then the
// signal does what it would have done (SA_RESETHAND restored its default).
void OnEndingSignal(int signal_number) {
  if (g_terminal.held) {
    g_terminal.held = 0;
    ReleaseTerminal();
  }
  raise(signal_number);  // delivered as the handler returns
}

void OnStopSignal(int) {
  int saved_errno = errno;
  if (g_terminal.held) ReleaseTerminal();
  struct sigaction mine, stop{};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, &mine);
  raise(SIGTSTP);
  sigset_t tstp, before;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, &before);  // the stop happens here
  sigprocmask(SIG_SETMASK, &before, nullptr);
  sigaction(SIGTSTP, &mine, nullptr);
  if (g_terminal.held) {
    TakeTerminal();
    g_repaint = 1;
  }
  errno = saved_errno;
}

// Also after a SIGSTOP, which cannot be caught: whoever had the terminal in
// the meantime may have changed its modes and its screen.
void OnContinue(int) {
  int saved_errno = errno;
  if (g_terminal.held) {
    TakeTerminal();
    g_repaint = 1;
  }
  errno = saved_errno;
}

void OnResize(int) {
  g_resized = 1;
  g_repaint = 1;
}

struct Handler {
  int signal_number;
  void (*handler)(int);
  unsigned flags;
};
const Handler kHandlers[] = {
    {SIGTERM, OnEndingSignal, SA_RESETHAND}, {SIGHUP, OnEndingSignal, SA_RESETHAND},
    {SIGQUIT, OnEndingSignal, SA_RESETHAND}, {SIGABRT, OnEndingSignal, SA_RESETHAND},
    {SIGSEGV, OnEndingSignal, SA_RESETHAND}, {SIGBUS, OnEndingSignal, SA_RESETHAND},
    {SIGFPE, OnEndingSignal, SA_RESETHAND},  {SIGILL, OnEndingSignal, SA_RESETHAND},
    {SIGTSTP, OnStopSignal, SA_RESTART},     {SIGCONT, OnContinue, SA_RESTART},
    {SIGWINCH, OnResize, SA_RESTART},
};
constexpr int kHandlerCount = sizeof kHandlers / sizeof kHandlers[0];
struct sigaction g_previous[kHandlerCount];

}  // namespace

bool TerminalSize(int fd, int* columns, int* rows) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return false;
  *columns = size.ws_col;
  *rows = size.ws_row;
  return true;
}

void TerminalConsole::Start() {
  if (started_ || g_terminal.held) return;
  started_ = true;
  g_terminal.mode_fd = in_fd_;
  g_terminal.out_fd = out_fd_;
  g_terminal.have_modes = tcgetattr(in_fd_, &g_terminal.saved) == 0;
  if (g_terminal.have_modes) {
    termios& raw = g_terminal.raw;
    raw = g_terminal.saved;
    // Ctrl-C, Ctrl-S, Ctrl-Q, Ctrl-V and CR reach the program as bytes.
    raw.c_iflag &= ~(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | INPCK | PARMRK);
    raw.c_lflag &= ~(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
  }
  g_repaint = 0;
  g_resized = 0;
  g_terminal.held = 1;
  for (int i = 0; i < kHandlerCount; ++i) {
    struct sigaction action {};
    action.sa_handler = kHandlers[i].handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = static_cast<int>(kHandlers[i].flags);
    sigaction(kHandlers[i].signal_number, &action, &g_previous[i]);
  }
  TakeTerminal();
  QuerySize();
  Invalidate();
}

void TerminalConsole::Finish() {
  if (finished_) return;
  // The last screen is sent: a terminal without an alternate screen keeps
  // it, as DOS leaves it.
  Flush();
  finished_ = true;
  if (!started_) {
    out_ += kRelease;
    WriteOut();
    return;
  }
  g_terminal.held = 0;
  for (int i = 0; i < kHandlerCount; ++i)
    sigaction(kHandlers[i].signal_number, &g_previous[i], nullptr);
  WriteAll(out_fd_, kLeaveScreen, sizeof kLeaveScreen - 1);
  bytes_written_ += sizeof kLeaveScreen - 1;
  if (g_terminal.have_modes) tcsetattr(in_fd_, TCSADRAIN, &g_terminal.saved);
  SayFarewell();
}

void TerminalConsole::Report(std::string_view text) {
  Finish();
  WriteAll(1, text.data(), text.size());
}

bool TerminalConsole::OnSignal() {
  if (BreakRequested()) return true;
  if (started_ && g_repaint) Flush();
  return false;
}

bool TerminalConsole::TakeRepaint(bool* resized) {
  if (!g_repaint) return false;
  g_repaint = 0;
  *resized = g_resized != 0;
  g_resized = 0;
  return true;
}

void TerminalConsole::WriteOut() {
  if (write_error_ == 0 && !WriteAll(out_fd_, out_.data(), out_.size())) write_error_ = errno;
  bytes_written_ += static_cast<long long>(out_.size());
  out_.clear();
}

}  // namespace warden
