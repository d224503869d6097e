// The installation directory: where STATWRD.DAT and WARNMSG.DAT live.
// In this order: the environment variable STATWARDEN_DIR when it is set (a
// relative value is taken from the current directory), else the directory
// fixed when the programs were built (-DSTATWARDEN_DIR=..., empty unless a
// packaged build sets one), else the directory of the program's own file.
#ifndef STATWARDEN_HOST_INSTALL_DIR_H_
#define STATWARDEN_HOST_INSTALL_DIR_H_

#include <string>

namespace warden {

struct InstallDir {
  std::string path;    // ends with '/'; empty only when the program's own path is unknown
  std::string source;  // why: "STATWARDEN_DIR", "built in", "the program's own directory"
  std::string error;   // non-empty when it cannot be used: the one-line message
};

// The directory for the program whose executable is exe_path, from the
// process's environment and the built-in directory.
InstallDir FindInstallDir(const std::string& exe_path);

// The same rule on given inputs: env_value is STATWARDEN_DIR (null when it
// is not set), built_in the build-time directory (empty for none).
InstallDir FindInstallDirFrom(const char* env_value, const std::string& built_in,
                              const std::string& exe_path);

// The directory fixed at build time; empty for none.
const char* BuiltInInstallDir();

// The longest directory the settings file can keep (its ProgramDir field).
constexpr size_t kMaxInstallDirLength = 255;

}  // namespace warden

#endif
