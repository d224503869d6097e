// Windows paths: "\" or "/" between the parts, a drive letter or a UNC
// name at the start; names to and from the system through the project's
// CP437 table. The directory found ends with "\", as the program's own
// path is spelled.
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/install_dir.h"
#include "host/install_dir_host.h"
#include "host/win32_host.h"

namespace warden {

namespace {
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// A character CP437 cannot spell becomes "?", which no file name has: the
// directory is then reported as unusable rather than another one used.
std::string Cp437OrMarked(std::wstring_view wide) {
  std::string name;
  if (Cp437Name(wide, &name)) return name;
  name.clear();
  for (wchar_t w : wide) {
    std::string one;
    name += Cp437Name(std::wstring_view(&w, 1), &one) ? one : "?";
  }
  return name;
}
}  // namespace

std::string ProgramNameOf(const std::string& exe_path) {
  size_t slash = LastSeparator(exe_path);
  std::string name = slash == std::string::npos ? exe_path : exe_path.substr(slash + 1);
  if (name.size() > 4 && _stricmp(name.c_str() + name.size() - 4, ".exe") == 0)
    name.resize(name.size() - 4);
  return name.empty() ? "statwarden" : name;
}

size_t LastSeparator(const std::string& path) { return path.find_last_of("\\/"); }

// GetFullPathNameW takes a relative name from the current directory (and
// the current directory of a drive for "D:name"), "." and ".." out.
bool AbsoluteDir(const std::string& name, std::string* out, std::string* problem) {
  std::wstring wide = WideName(name);
  DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  std::vector<wchar_t> full(size + 1);
  DWORD n =
      size ? GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr)
           : 0;
  if (n == 0 || n >= full.size()) {
    *problem = strerror(ErrnoOfSystem(GetLastError()));
    return false;
  }
  std::string dir = Cp437OrMarked(std::wstring_view(full.data(), n));
  // "C:\" keeps its separator; every other one loses the trailing ones.
  while (dir.size() > 3 && IsSeparator(dir.back())) dir.pop_back();
  if (!IsSeparator(dir.back())) dir += '\\';
  *out = dir;
  return true;
}

std::string DirectoryProblem(const std::string& dir) {
  // Asked without its last separator, a file is found as a file and not
  // reported missing; "C:\" keeps it.
  std::string name = dir;
  while (name.size() > 3 && IsSeparator(name.back())) name.pop_back();
  DWORD attributes = GetFileAttributesW(WideName(name).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return strerror(ErrnoOfSystem(GetLastError()));
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return "Not a directory";
  return {};
}

InstallDir FindInstallDir(const std::string& exe_path) {
  const wchar_t* value = _wgetenv(L"STATWARDEN_DIR");
  std::string env;
  if (value) env = Cp437OrMarked(value);
  return FindInstallDirFrom(value ? env.c_str() : nullptr, BuiltInInstallDir(), exe_path);
}

}  // namespace warden
