// The parts of the test helpers that use Windows calls.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "tests/scratch_dir.h"

namespace warden {

void SetEnvironment(const std::string& name, const std::string& value) {
  _putenv_s(name.c_str(), value.c_str());
}

// An empty value removes the variable on Windows.
void UnsetEnvironment(const std::string& name) { _putenv_s(name.c_str(), ""); }

// Kind, modification time and bytes: Windows has no inode to show a
// replace by rename, but the replaced file's time differs.
TreeState ReadTree(const std::string& dir) {
  TreeState tree;
  std::error_code missing;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir, missing)) {
    std::error_code error;
    auto kind = e.symlink_status(error).type();
    if (error) continue;
    std::string path = e.path().string();
    // The system's own time, in 100 ns steps (the C run time's has whole
    // seconds).
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExW(e.path().wstring().c_str(), GetFileExInfoStandard, &data);
    std::string state = std::to_string(static_cast<int>(kind)) + " " +
                        std::to_string(data.ftLastWriteTime.dwHighDateTime) + "." +
                        std::to_string(data.ftLastWriteTime.dwLowDateTime) + " ";
    if (kind == std::filesystem::file_type::regular) state += ReadFile(path);
    // Named as on POSIX ("game/PLAYER.DAT"), so that the tests compare
    // names alike on both.
    tree[std::filesystem::path(path.substr(dir.size())).generic_string()] = state;
  }
  return tree;
}

// Through cmd.exe, which _popen runs; its result is the exit code itself.
int RunCommand(const std::string& command, std::string* out) {
  FILE* pipe = _popen(command.c_str(), "rb");
  if (!pipe) return -1;
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  int status = _pclose(pipe);
  if (out) *out = text;
  return status;
}

}  // namespace warden
