#include "platform/replace_temps.h"

#include <windows.h>

#include <cstdint>

#include "platform/dos_names.h"
#include "platform/win32_host.h"

namespace warden {

namespace {

constexpr int64_t kOldEnoughSeconds = 60;  // no save takes this long

// Seconds since 1970 of a FILETIME (100 ns steps since 1601).
int64_t UnixSeconds(const FILETIME& time) {
  int64_t ticks = (static_cast<int64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return (ticks - 116444736000000000LL) / 10000000;
}

}  // namespace

int RemoveStaleReplaceTemps(const std::string& host_path, time_t now) {
  std::string dir, base;
  SplitHostPath(host_path, &dir, &base);
  if (base.empty()) return 0;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(WideName(dir + "." + base + ".*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  int removed = 0;
  do {
    std::string name;
    if (!Cp437Name(found.cFileName, &name) || !IsReplaceTemp(name, base)) continue;
    // Files only: a directory or a link of that name is not one of ours.
    if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
      continue;
    if (now - UnixSeconds(found.ftLastWriteTime) <= kOldEnoughSeconds) continue;
    if (DeleteFileW(WideName(dir + name).c_str())) ++removed;
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return removed;
}

}  // namespace warden
