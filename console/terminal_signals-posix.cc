#include "console/terminal_signals.h"

#include <signal.h>

#include <cerrno>

#include "console/terminal_mode.h"

namespace warden {

namespace {

volatile sig_atomic_t g_repaint = 0;
volatile sig_atomic_t g_resized = 0;

// Signals that end the program: the terminal is given back, then the
// signal does what it would have done (SA_RESETHAND restored its default).
void OnEndingSignal(int signal_number) {
  DropTerminal();
  raise(signal_number);  // delivered as the handler returns
}

void OnStopSignal(int) {
  int saved_errno = errno;
  if (TerminalHeld()) LendTerminal();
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
  if (TerminalHeld()) {
    TakeTerminal();
    g_repaint = 1;
  }
  errno = saved_errno;
}

// Whoever had the terminal in the meantime may have changed its modes and
// its screen.
void OnContinue(int) {
  int saved_errno = errno;
  if (TerminalHeld()) {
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
// clang-format off
const Handler kHandlers[] = {
    {SIGTERM, OnEndingSignal, SA_RESETHAND},
    {SIGHUP, OnEndingSignal, SA_RESETHAND},
    {SIGQUIT, OnEndingSignal, SA_RESETHAND},
    {SIGABRT, OnEndingSignal, SA_RESETHAND},
    {SIGSEGV, OnEndingSignal, SA_RESETHAND},
    {SIGBUS, OnEndingSignal, SA_RESETHAND},
    {SIGFPE, OnEndingSignal, SA_RESETHAND},
    {SIGILL, OnEndingSignal, SA_RESETHAND},
    {SIGTSTP, OnStopSignal, SA_RESTART},
    {SIGCONT, OnContinue, SA_RESTART},
    {SIGWINCH, OnResize, SA_RESTART},
};
// clang-format on
constexpr int kHandlerCount = sizeof kHandlers / sizeof kHandlers[0];
struct sigaction g_previous[kHandlerCount];

}  // namespace

void InstallTerminalSignalHandlers() {
  g_repaint = 0;
  g_resized = 0;
  for (int i = 0; i < kHandlerCount; ++i) {
    struct sigaction action {};
    action.sa_handler = kHandlers[i].handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = static_cast<int>(kHandlers[i].flags);
    sigaction(kHandlers[i].signal_number, &action, &g_previous[i]);
  }
}

void RestoreSignalHandlers() {
  for (int i = 0; i < kHandlerCount; ++i)
    sigaction(kHandlers[i].signal_number, &g_previous[i], nullptr);
}

bool RepaintAsked() { return g_repaint != 0; }

bool TakeRepaint(bool* resized) {
  if (!g_repaint) return false;
  g_repaint = 0;
  *resized = g_resized != 0;
  if (*resized) g_resized = 0;
  return true;
}

}  // namespace warden
