// How a program ends from deep inside its work. The DOS programs stop with
// Halt or a run-time error at any depth; here that unwinds to the program's
// run function, which returns the exit code, so tests can run a whole
// program in-process and main only has to return the code.
#ifndef STATWARDEN_HOST_HALT_H_
#define STATWARDEN_HOST_HALT_H_

#include "host/exit_codes.h"

namespace warden {

struct Halt {
  int code;
  bool runtime_error;  // the run-time error report is still to be written
};

[[noreturn]] inline void HaltProgram(int code) { throw Halt{code, false}; }
[[noreturn]] inline void RunError(int code) { throw Halt{code, true}; }

}  // namespace warden

#endif
