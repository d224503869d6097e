// The terminal the editor holds: its modes and its screen taken for the
// editor and given back as they were found. One terminal at a time is held
// in the process, so that the signal handlers (terminal_signals.h) can
// give it back too: every call here but HoldTerminal is safe in a signal
// handler.
#ifndef STATWARDEN_CONSOLE_TERMINAL_MODE_H_
#define STATWARDEN_CONSOLE_TERMINAL_MODE_H_

namespace warden {

// Colours reset, autowrap on, cursor shown: how a shell expects to find
// the terminal.
inline constexpr char kTerminalReset[] = "\x1b[0m\x1b[?7h\x1b[?25h";
// The editor draws on the terminal's alternate screen, so that the shell's
// screen (and its cursor) is back as it was when the editor lets go: taken,
// the alternate screen with autowrap off; given back, the reset and the
// shell's screen.
inline constexpr char kTakeScreen[] = "\x1b[?1049h\x1b[?7l";
inline constexpr char kLeaveScreen[] = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

// Holds the terminal whose modes are mode_fd's and whose screen is written
// on out_fd: its modes are saved and the raw ones made ready (Ctrl-C,
// Ctrl-S, Ctrl-Q, Ctrl-V and CR reach the program as bytes). Nothing is
// changed or sent yet. False, doing nothing, while a terminal is held.
bool HoldTerminal(int mode_fd, int out_fd);
bool TerminalHeld();

// The raw modes and the alternate screen: at the start, and again after
// whoever had the terminal in the meantime (a stop).
void TakeTerminal();
// The saved modes and the shell's screen, at once, the terminal still held:
// before a stop.
void LendTerminal();
// The hold ends and the terminal is given back at once; nothing when none
// is held. For a signal that ends the program.
void DropTerminal();
// The hold ends and the terminal is given back, its modes once what was
// written has gone out. For the program's own end.
void ReleaseTerminal();

// The terminal size of fd; false when the system cannot tell it.
bool TerminalSize(int fd, int* columns, int* rows);

}  // namespace warden

#endif
