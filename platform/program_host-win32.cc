#include "platform/program_host.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/exit_codes.h"
#include "host/win32_host.h"
#include "platform/platform.h"

namespace warden {

namespace {

LONG WINAPI OnCrash(EXCEPTION_POINTERS*) {
  ReleaseHeldConsole();
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

namespace {
volatile LONG g_end_events = 0;  // InstallEndSignalHandlers was called

// The signal whose exit code an end the console asks for gives, as the
// POSIX programs do for the signal of the same meaning: the window closes
// (the terminal hangs up), the user logs off or the system shuts down.
int EndSignalOf(DWORD event) {
  return event == CTRL_CLOSE_EVENT ? kHangUpSignal : kTerminateSignal;
}

// Windows ends the process a few seconds after the handler is called
// (five for a closing window), or as soon as it returns: the handler waits
// that long for the run to end itself.
constexpr DWORD kEndWaitMs = 4000;
}  // namespace

// Runs on a thread of its own: only the flags, the event and the console's
// release, all safe there.
BOOL WINAPI ConsoleControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      RequestBreak();
      SetEvent(BreakEvent());
      return TRUE;
    default:  // the window closes, the user logs off, the system shuts down
      if (g_end_events) {
        // As SIGTERM and SIGHUP on POSIX: the run ends at its next console
        // call, the record being written whole first and its locks removed;
        // the process ends from the main thread while this one waits.
        RequestEndBySignal(EndSignalOf(event));
        SetEvent(BreakEvent());
        Sleep(kEndWaitMs);
      }
      ReleaseHeldConsole();
      return FALSE;
  }
}

void InstallBreakHandler() { SetConsoleCtrlHandler(ConsoleControl, TRUE); }

void InstallEndSignalHandlers() {
  InterlockedExchange(&g_end_events, 1);
  SetConsoleCtrlHandler(ConsoleControl, TRUE);
}

std::string OwnExecutablePath() {
  std::vector<wchar_t> path(MAX_PATH);
  DWORD n;
  while ((n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) >=
         path.size())
    path.resize(path.size() * 2);
  if (n == 0) return {};
  std::wstring wide(path.data(), n);
  std::string cp437;
  if (Cp437Name(wide, &cp437)) return cp437;
  // A directory whose name CP437 cannot spell: its short name can be.
  std::vector<wchar_t> short_path(wide.size() + 1);
  n = GetShortPathNameW(wide.c_str(), short_path.data(), static_cast<DWORD>(short_path.size()));
  if (n > 0 && n < short_path.size() && Cp437Name(std::wstring(short_path.data(), n), &cp437))
    return cp437;
  return {};
}

void StartProgram() {
  InstallBreakHandler();
  InstallEndSignalHandlers();
  SetUnhandledExceptionFilter(OnCrash);
  // A drive with no disk in it is an error code for the program, never a
  // dialog box.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

void IgnoreBrokenPipe() {}  // a write to a closed pipe fails, as the POSIX form makes it

// Windows has no watches of ours: the lookup keeps to the timestamps.
std::unique_ptr<FileSystem> OpenFileSystem(bool os_locks) { return NewWindowsFileSystem(os_locks); }

}  // namespace warden
