// What the Windows forms of the host layer share: names between the
// programs' CP437 bytes and the wide-character API, the errno of a system
// error, the event that a Ctrl-C or Ctrl-Break sets and the console that
// the editor holds.
// Included by the *-win32.cc files only.
#ifndef STATWARDEN_HOST_WIN32_HOST_H_
#define STATWARDEN_HOST_WIN32_HOST_H_

#include <windows.h>

#include <string>
#include <string_view>

namespace warden {

// UTF-16 of a CP437 name: ASCII as it is, 128-255 through the project's
// table. Never through the system's code pages, which vary by machine.
std::wstring WideName(std::string_view cp437);

// The CP437 bytes of a wide name; false when a character has no CP437 byte
// (such a name cannot be spelled by a DOS program).
bool Cp437Name(std::wstring_view wide, std::string* cp437);

// The errno of a GetLastError code, for the failure's report (strerror).
int ErrnoOfSystem(DWORD error);

// Set by the console's Ctrl-C and Ctrl-Break, so that a wait for a key or
// for a pipe is broken off.
HANDLE BreakEvent();

// The console's control handler: Ctrl-C and Ctrl-Break set the break flag
// and the event; a closing window, a logoff or a shutdown end the run as
// SIGHUP and SIGTERM do on POSIX (once InstallEndSignalHandlers was
// called), then give the console back and let the process end.
BOOL WINAPI ConsoleControl(DWORD event);

// Gives the console back (modes, code page, colours) if the editor holds
// it; safe from the control handler's thread and a crash filter.
void ReleaseHeldConsole();

// The console's code page as the program found it, for the end of the
// process (the editor's farewell is written in UTF-8 after the rest is
// given back).
void RestoreConsoleCodePage();

// A change of the console window's size: the editor repaints
// (terminal_signals.h's RepaintAsked).
void AskRepaint();

// The screen buffer the editor draws on while it holds the console
// (terminal_mode.h's TakeTerminal makes it and shows it);
// INVALID_HANDLE_VALUE before.
HANDLE HeldScreenBuffer();

}  // namespace warden

#endif
