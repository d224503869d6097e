// The signals while the editor holds the terminal (terminal_mode.h): none
// may leave it in raw mode on the alternate screen. SIGTERM, SIGHUP,
// SIGQUIT and the crash signals give the terminal back and then do what
// they would have done; SIGTSTP gives it back for the stop and SIGCONT
// takes it again (also after a SIGSTOP, which cannot be caught); both, and
// SIGWINCH, ask the console for a repaint.
#ifndef STATWARDEN_CONSOLE_TERMINAL_SIGNALS_H_
#define STATWARDEN_CONSOLE_TERMINAL_SIGNALS_H_

namespace warden {

// Installs the handlers, keeping the ones they replace; no repaint is
// asked for yet.
void InstallTerminalSignalHandlers();
// Puts back the handlers that InstallTerminalSignalHandlers replaced.
void RestoreSignalHandlers();

// Whether a signal asked for a repaint since the last TakeRepaint.
bool RepaintAsked();
// True, once, when a signal asked for a repaint; *resized says whether the
// terminal's size may have changed with it.
bool TakeRepaint(bool* resized);

}  // namespace warden

#endif
