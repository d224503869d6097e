// The host's part of the installation directory rule (install_dir.cc):
// its path syntax, the check of a directory, the environment. One form per
// host: install_dir-posix.cc, install_dir-win32.cc.
#ifndef STATWARDEN_HOST_INSTALL_DIR_HOST_H_
#define STATWARDEN_HOST_INSTALL_DIR_HOST_H_

#include <string>

namespace warden {

// The program's name for its messages, from its executable's path
// ("statwrd"; on Windows without ".exe"); "statwarden" when unknown.
std::string ProgramNameOf(const std::string& exe_path);

// Where the last directory separator of path is (npos: none).
size_t LastSeparator(const std::string& path);

// An absolute directory name ending with exactly one separator; a relative
// one is taken from the current directory. False, with the reason, when
// the current directory cannot be read.
bool AbsoluteDir(const std::string& dir, std::string* out, std::string* problem);

// Why the directory cannot be used ("No such file or directory", "Not a
// directory"); empty when it can.
std::string DirectoryProblem(const std::string& dir);

}  // namespace warden

#endif
