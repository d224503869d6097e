/*
 * Converts names between CP437 bytes and UTF-16, maps system error codes to errno values and hands
 * out the one event that signals a break. Both name functions pass values below 0x80 straight
 * through and consult the CP437 table only for the rest.
 */
#include "host/win32_host.h"

#include <cerrno>

#include "host/cp437.h"

namespace warden {

std::wstring WideName(std::string_view cp437) {
  std::wstring wide;
  wide.reserve(cp437.size());
  // The unsigned type matters: a signed char would make bytes 128-255 negative, and they would
  // pass the ASCII test below.
  for (unsigned char c : cp437) {
    char32_t code = c < 0x80 ? c : Cp437ToUnicode(c);
    wide.push_back(static_cast<wchar_t>(code));  // the table is all in the BMP
  }
  return wide;
}

bool Cp437Name(std::wstring_view wide, std::string* cp437) {
  cp437->clear();
  for (wchar_t w : wide) {
    int byte = w < 0x80 ? static_cast<int>(w) : UnicodeToCp437(static_cast<char32_t>(w));
    // A character outside ASCII that maps to a byte below 0x80 is refused too, because that byte
    // would spell a different name. On false, cp437 holds the part converted so far.
    if (byte < 0 || (w >= 0x80 && byte < 0x80)) return false;
    cp437->push_back(static_cast<char>(byte));
  }
  return true;
}

int ErrnoOfSystem(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return ENOENT;
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_NAME: return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_DIRECTORY: return ENOTDIR;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_ACCESS_DENIED:
    case ERROR_LOCK_VIOLATION:
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_DELETE_PENDING: return EACCES;
    case ERROR_SHARING_VIOLATION: return EBUSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_INVALID_PARAMETER: return EINVAL;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_FILE_TOO_LARGE: return EFBIG;
    default: return EIO;
  }
}

// The event is created unset on the first call, once even if two threads call together, so all
// callers share one handle.
HANDLE BreakEvent() {
  // Manual reset: every wait sees it until the break is acted on.
  static HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

}  // namespace warden
