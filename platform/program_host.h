// What the two programs' mains ask of the host: the process set up as a DOS
// program expects it, and the console each program runs on. One form per
// host (program_host-posix.cc, program_host-win32.cc), so that nothing above
// this directory knows which system it runs on.
#ifndef STATWARDEN_PLATFORM_PROGRAM_HOST_H_
#define STATWARDEN_PLATFORM_PROGRAM_HOST_H_

#include <memory>

#include "platform/console.h"

namespace warden {

// Ctrl-C (and Ctrl-Break on Windows) sets the break flag; a reader of the
// output that goes away (statwrd | head) does not kill the walk midway and
// leave its locks: the output is lost, the run finishes.
void StartProgram();

// The checker's console: lines on standard output, coloured on a terminal
// or a console window unless NO_COLOR is set, plain UTF-8 otherwise.
std::unique_ptr<Console> OpenLineConsole();

// The editor's console: scripted (keys from standard input, the final
// screen on standard output) when standard input is not a terminal, the
// full screen on the terminal otherwise. Null, after a message on standard
// error, when the terminal is too small for the 80x25 screens.
std::unique_ptr<Console> OpenEditorConsole();

}  // namespace warden

#endif
