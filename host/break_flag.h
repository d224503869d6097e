#ifndef WARDEN_HOST_BREAK_FLAG_H_
#define WARDEN_HOST_BREAK_FLAG_H_

namespace warden {

// Ctrl-C as Ctrl-Break: SIGINT (on Windows the console's Ctrl-C and
// Ctrl-Break) only sets this flag, and the next console call acts on it.
// The flag lives at the bottom of the house because the consoles below
// the program look at it while they wait for a key, and the handlers that
// set it are installed by the program's start above them.
// RequestBreak and RequestEndBySignal are safe in a signal handler and on
// another thread.
void RequestBreak();
bool BreakRequested();
// SIGTERM and SIGHUP end the program as Ctrl-C does, with the signal's
// number kept for the exit code (128 + it).
void RequestEndBySignal(int signal_number);
// The signal that asked for the end, 0 for Ctrl-C or none.
int EndSignalRequested();
void ClearBreak();

}  // namespace warden

#endif  // WARDEN_HOST_BREAK_FLAG_H_
