#include "platform/install_dir.h"

namespace warden {

InstallDir FindInstallDir(const std::string& exe_path) {
  InstallDir dir;
  size_t slash = exe_path.rfind('/');
  if (slash == std::string::npos) {
    dir.error = "the program's own path is unknown";
    return dir;
  }
  dir.path = exe_path.substr(0, slash + 1);
  dir.source = "the program's own directory";
  return dir;
}

}  // namespace warden
