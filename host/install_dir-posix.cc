/*
 * Handles paths as text for the install directory lookup, which gets the environment's directory,
 * the built-in one and the program's path; links and ".." are not resolved.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "host/install_dir.h"
#include "host/install_dir_host.h"

namespace warden {

std::string ProgramNameOf(const std::string& exe_path) {
  size_t slash = exe_path.rfind('/');
  std::string name = slash == std::string::npos ? exe_path : exe_path.substr(slash + 1);
  return name.empty() ? "statwarden" : name;
}

size_t LastSeparator(const std::string& path) { return path.rfind('/'); }

// A relative name loses its leading "./".
bool AbsoluteDir(const std::string& name, std::string* out, std::string* problem) {
  std::string dir = name;
  if (dir.empty() || dir[0] != '/') {
    char here[PATH_MAX];
    if (!getcwd(here, sizeof here)) {
      *problem = strerror(errno);
      return false;
    }
    while (dir.rfind("./", 0) == 0) dir.erase(0, dir.find_first_not_of('/', 1));
    // A lone "." has no slash for the loop to strip; emptied, it yields the working directory
    // itself.
    if (dir == ".") dir.clear();
    std::string base = here;
    if (base.back() != '/') base += '/';
    // From /srv, ".//game" has become "game" and gives "/srv/game".
    dir = base + dir;
  }
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  // The root keeps its single slash, so a file name can be appended to any result.
  if (dir != "/") dir += '/';
  *out = dir;
  return true;
}

std::string DirectoryProblem(const std::string& dir) {
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) return strerror(errno);
  if (!S_ISDIR(st.st_mode)) return "Not a directory";
  return {};
}

InstallDir FindInstallDir(const std::string& exe_path) {
  return FindInstallDirFrom(getenv("STATWARDEN_DIR"), BuiltInInstallDir(), exe_path);
}

}  // namespace warden
