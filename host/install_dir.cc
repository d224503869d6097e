#include "host/install_dir.h"

#include "host/install_dir_host.h"

#ifndef STATWARDEN_DIR
#define STATWARDEN_DIR ""
#endif

namespace warden {

namespace {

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
  std::string problem;
  if (!AbsoluteDir(value, &result.path, &problem)) {
    result.error = program + ": " + what + ": the current directory cannot be read: " + problem;
    return result;
  }
  problem = DirectoryProblem(result.path);
  if (!problem.empty()) result.error = program + ": " + what + ": " + problem;
  return result;
}

}  // namespace

const char* BuiltInInstallDir() { return STATWARDEN_DIR; }

InstallDir FindInstallDirFrom(const char* env_value, const std::string& built_in,
                              const std::string& exe_path) {
  std::string program = ProgramNameOf(exe_path);
  InstallDir result;
  if (env_value) {
    result = Named(env_value, "STATWARDEN_DIR", program);
  } else if (!built_in.empty()) {
    result = Named(built_in, "built in", program);
  } else {
    // As on DOS: the program's own file, less its name. Unknown, the
    // current directory.
    size_t slash = LastSeparator(exe_path);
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

}  // namespace warden
