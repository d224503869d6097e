#include "host/standard_fds.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace warden {

const char kNullDevice[] = "NUL";

namespace {
const DWORD kStandard[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};

// A process started without a standard handle (a service, a detached
// start) has none, or one that names nothing.
bool Usable(HANDLE h) {
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return false;
  SetLastError(NO_ERROR);
  return GetFileType(h) != FILE_TYPE_UNKNOWN || GetLastError() == NO_ERROR;
}
}  // namespace

bool OpenStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (Usable(GetStdHandle(kStandard[fd]))) {
      _setmode(fd, _O_BINARY);
      continue;
    }
    HANDLE null =
        CreateFileW(L"NUL", fd == 0 ? GENERIC_READ : GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (null == INVALID_HANDLE_VALUE) return false;
    SetStdHandle(kStandard[fd], null);
    // The C run time's descriptor too, which its writes go through.
    int opened = _open_osfhandle(reinterpret_cast<intptr_t>(null),
                                 (fd == 0 ? _O_RDONLY : _O_WRONLY) | _O_BINARY);
    if (opened < 0) return false;
    if (opened != fd) {
      if (_dup2(opened, fd) != 0) return false;
      _close(opened);
      SetStdHandle(kStandard[fd], reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
    }
  }
  return true;
}

}  // namespace warden
