#include "host/write_all.h"

#include <io.h>
#include <windows.h>

#include <cerrno>

namespace warden {

namespace {
// The errno a POSIX write would have failed with.
int ErrnoOfWrite(DWORD error) {
  switch (error) {
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: return EPIPE;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_INVALID_HANDLE: return EBADF;
    default: return EIO;
  }
}
}  // namespace

// WriteFile on the descriptor's handle: the C run time's write would turn
// LF into CR LF on a descriptor in text mode and says less of a failure.
int WriteAll(int fd, std::string_view bytes) {
  int saved_errno = errno;
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  errno = saved_errno;
  if (h == INVALID_HANDLE_VALUE || h == nullptr) return EBADF;
  while (!bytes.empty()) {
    DWORD n = 0;
    DWORD chunk = bytes.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(bytes.size());
    if (!WriteFile(h, bytes.data(), chunk, &n, nullptr)) return ErrnoOfWrite(GetLastError());
    // A handle that takes nothing would be tried forever.
    if (n == 0) return EIO;
    bytes.remove_prefix(n);
  }
  return 0;
}

}  // namespace warden
