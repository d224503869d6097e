// ward-cfg's consoles on Windows, in a file of their own so that statwrd
// links none of them.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "console/console_window-win32.h"
#include "console/scripted_console.h"
#include "console/terminal_mode.h"
#include "host/owned_fd.h"
#include "host/win32_host.h"
#include "platform/program_host.h"

namespace warden {

namespace {
int ConsoleFd(const wchar_t* device, DWORD access) {
  HANDLE h = CreateFileW(device, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return -1;
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY);
  if (fd < 0) CloseHandle(h);
  return fd;
}

}  // namespace

std::unique_ptr<Console> OpenEditorConsole() {
  DWORD mode;
  if (!GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode))
    return std::make_unique<ScriptedConsole>(0, 1);
  // The console itself, as /dev/tty is the terminal, whatever standard
  // output is.
  int in = ConsoleFd(L"CONIN$", GENERIC_READ | GENERIC_WRITE);
  int out = ConsoleFd(L"CONOUT$", GENERIC_READ | GENERIC_WRITE);
  if (in < 0) in = 0;
  if (out < 0) out = 1;
  int columns, rows;
  if (TerminalSize(out, &columns, &rows) && (columns < kScreenWidth || rows < kUsedRows)) {
    fprintf(stderr,
            "ward-cfg needs a console window of at least %dx%d characters; this one is %dx%d.\n",
            kScreenWidth, kUsedRows, columns, rows);
    return nullptr;
  }
  // What the editor reports after its screen is written in UTF-8; the
  // code page the window had goes back at the end.
  atexit(RestoreConsoleCodePage);
  auto console = std::make_unique<ConsoleWindow>(in, out);
  // Closed by the console when it is done; standard input and output stay.
  if (in != 0) console->Own(OwnedFd(in));
  if (out != 1) console->Own(OwnedFd(out));
  console->Start();
  return console;
}

}  // namespace warden
