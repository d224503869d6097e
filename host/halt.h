// How a program ends from deep inside its work. The DOS programs stop with
// Halt or a run-time error at any depth; here that unwinds to the program's
// run function, which returns the exit code, so tests can run a whole
// program in-process and main only has to return the code.
#ifndef STATWARDEN_PLATFORM_HALT_H_
#define STATWARDEN_PLATFORM_HALT_H_

namespace warden {

enum ExitCode {
  kExitOk = 0,
  kExitFailure = 1,  // after every failure message of the programs
  kExitBreak = 255,  // Ctrl-C, which plays Ctrl-Break
  // Standard output was a pipe whose reader went away: what a Unix filter
  // killed by SIGPIPE gives (128 + 13).
  kExitBrokenPipe = 141,
};

struct Halt {
  int code;
  bool runtime_error;  // the run-time error report is still to be written
};

[[noreturn]] inline void HaltProgram(int code) { throw Halt{code, false}; }
[[noreturn]] inline void RunError(int code) { throw Halt{code, true}; }

}  // namespace warden

#endif
