// The installation directory: where STATWRD.DAT and WARNMSG.DAT live, and
// why that directory is the one used.
#ifndef STATWARDEN_PLATFORM_INSTALL_DIR_H_
#define STATWARDEN_PLATFORM_INSTALL_DIR_H_

#include <string>

namespace warden {

struct InstallDir {
  std::string path;    // ends with '/'
  std::string source;  // why this one: "the program's own directory"
  std::string error;   // non-empty when it cannot be used
};

// The installation directory of a program whose executable is exe_path
// (symlinks resolved): the directory of the executable.
InstallDir FindInstallDir(const std::string& exe_path);

}  // namespace warden

#endif
