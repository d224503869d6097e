// What the two programs' mains ask of the host: the process set up as a DOS
// program expects it, and the console each program runs on. One form per
// host (program_host-posix.cc, program_host-win32.cc), so that nothing above
// this directory knows which system it runs on.
#ifndef STATWARDEN_PLATFORM_PROGRAM_HOST_H_
#define STATWARDEN_PLATFORM_PROGRAM_HOST_H_

#include <memory>

#include "console/console.h"
#include "files/file_system.h"

namespace warden {

// Ctrl-C (and Ctrl-Break on Windows) sets the break flag; the ending
// signals (SIGTERM and SIGHUP; on Windows the console's close, logoff and
// shutdown events) end the run at the next console call
// (InstallBreakHandler and InstallEndSignalHandlers in platform.h), a write
// past the file-size limit fails (SIGXFSZ ignored) instead of killing, and
// on Windows a crash gives the console back.
void StartProgram();

// A reader of the output that goes away (statwrd | head) does not kill the
// walk midway and leave its locks: the output is lost, the run finishes.
// (A Windows pipe never kills its writer.)
void IgnoreBrokenPipe();

// The host's file system as the programs use it (watches as WatchesWanted,
// host/watches_wanted.h, says, where the host has them). With os_locks off
// it takes no OS lock and sees none (FileSystem::TryLock fails): the game's
// stand-in in the tests, as blind to them as the game.
std::unique_ptr<FileSystem> OpenFileSystem(bool os_locks = true);

// The checker's console: lines on standard output, coloured on a terminal
// or a console window unless NO_COLOR is set, plain UTF-8 otherwise.
std::unique_ptr<Console> OpenLineConsole();

// The editor's console: scripted (keys from standard input, the final
// screen on standard output) when standard input is not a terminal, the
// full screen on the terminal otherwise. Null, after a message on standard
// error, when the terminal is too small for the screens (80 columns, 24
// rows: row 25 of the model stays empty, so the 80x24 terminal that most
// emulators open will do).
std::unique_ptr<Console> OpenEditorConsole();

}  // namespace warden

#endif
