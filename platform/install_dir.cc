#include "platform/install_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#ifndef STATWARDEN_DIR
#define STATWARDEN_DIR ""
#endif

namespace warden {

namespace {

std::string ProgramName(const std::string& exe_path) {
  size_t slash = exe_path.rfind('/');
  std::string name = slash == std::string::npos ? exe_path : exe_path.substr(slash + 1);
  return name.empty() ? "statwarden" : name;
}

// An absolute directory name ending with exactly one '/'; a relative one is
// taken from the current directory, without its leading "./".
bool Absolute(std::string dir, std::string* out) {
  if (dir.empty() || dir[0] != '/') {
    char here[PATH_MAX];
    if (!getcwd(here, sizeof here)) return false;
    while (dir.rfind("./", 0) == 0) dir.erase(0, dir.find_first_not_of('/', 1));
    if (dir == ".") dir.clear();
    std::string base = here;
    if (base.back() != '/') base += '/';
    dir = base + dir;
  }
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (dir != "/") dir += '/';
  *out = dir;
  return true;
}

// Fills in where a named directory (from the environment or the build)
// cannot be used.
InstallDir Named(const std::string& value, const std::string& source, const std::string& program) {
  InstallDir result;
  result.source = source;
  std::string what =
      source == "STATWARDEN_DIR" ? "STATWARDEN_DIR=" + value : "the built-in directory " + value;
  if (value.empty()) {
    result.error = program + ": STATWARDEN_DIR is set but empty; unset it or name a directory";
    return result;
  }
  if (!Absolute(value, &result.path)) {
    result.error =
        program + ": " + what + ": the current directory cannot be read: " + strerror(errno);
    return result;
  }
  struct stat st;
  if (stat(result.path.c_str(), &st) != 0) {
    result.error = program + ": " + what + ": " + strerror(errno);
  } else if (!S_ISDIR(st.st_mode)) {
    result.error = program + ": " + what + ": Not a directory";
  }
  return result;
}

}  // namespace

const char* BuiltInInstallDir() { return STATWARDEN_DIR; }

InstallDir FindInstallDirFrom(const char* env_value, const std::string& built_in,
                              const std::string& exe_path) {
  std::string program = ProgramName(exe_path);
  InstallDir result;
  if (env_value) {
    result = Named(env_value, "STATWARDEN_DIR", program);
  } else if (!built_in.empty()) {
    result = Named(built_in, "built in", program);
  } else {
    // As on DOS: the program's own file, less its name. Unknown, the
    // current directory.
    size_t slash = exe_path.rfind('/');
    result.path = slash == std::string::npos ? std::string() : exe_path.substr(0, slash + 1);
    result.source = "the program's own directory";
  }
  // A longer name would be cut short in the settings file, and the save
  // would go to another directory.
  if (result.error.empty() && result.path.size() > kMaxInstallDirLength)
    result.error = program + ": the installation directory " + result.path + " (" + result.source +
                   ") is longer than " + std::to_string(kMaxInstallDirLength) + " characters";
  return result;
}

InstallDir FindInstallDir(const std::string& exe_path) {
  return FindInstallDirFrom(getenv("STATWARDEN_DIR"), BuiltInInstallDir(), exe_path);
}

}  // namespace warden
