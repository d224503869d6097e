// DOS names on Windows: the system takes them as they are ("\" or "/", any
// case, drive letters), so a name is only given "\" throughout, and the
// wildcards are matched here with the DOS rules rather than the system's
// (which also match the short 8.3 aliases of long names).
#include "platform/dos_names.h"

#include <algorithm>

#include "platform/win32_host.h"

namespace warden {

void SplitHostPath(const std::string& path, std::string* dir, std::string* base) {
  size_t slash = path.find_last_of("\\/");
  // "C:NAME" names NAME in the current directory of drive C.
  if (slash == std::string::npos && path.size() >= 2 && path[1] == ':') slash = 1;
  if (slash == std::string::npos) {
    dir->clear();
    *base = path;
  } else {
    *dir = path.substr(0, slash + 1);
    *base = path.substr(slash + 1);
  }
}

namespace {
bool IsDirectory(const std::string& path) {
  DWORD attributes = GetFileAttributesW(WideName(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}
}  // namespace

int DosNames::Resolve(std::string_view dos_name, std::string* host_path) {
  std::string name(dos_name);
  std::replace(name.begin(), name.end(), '/', '\\');
  std::string dir, base;
  SplitHostPath(name, &dir, &base);
  // As on DOS, a missing directory is "path not found" before anything is
  // opened; the root of a drive is a directory when the drive is there.
  if (!dir.empty() && !IsDirectory(dir.size() == 2 && dir[1] == ':' ? dir + "." : dir))
    return kDosPathNotFound;
  *host_path = name;
  return 0;
}

// Nothing is cached, so nothing needs keeping fresh.
DosNames::Change DosNames::BeginChange(const std::string&) { return {}; }
void DosNames::EndChange(const Change&, const std::string&, bool) {}

std::vector<std::string> DosNames::Match(const std::string& host_dir, std::string_view pattern) {
  std::vector<std::string> hits;
  std::string folded_pattern = FoldCase(pattern);
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW(WideName(host_dir + "*").c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return hits;
  do {
    std::string name;
    if (!Cp437Name(found.cFileName, &name) || name == "." || name == "..") continue;
    if (DosWildcardMatch(folded_pattern, FoldCase(name))) hits.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(hits.begin(), hits.end());
  return hits;
}

}  // namespace warden
