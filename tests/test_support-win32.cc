// The parts of the test helpers that use Windows calls.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "tests/test_support.h"

namespace warden {

void SetEnvironment(const std::string& name, const std::string& value) {
  _putenv_s(name.c_str(), value.c_str());
}

// An empty value removes the variable on Windows.
void UnsetEnvironment(const std::string& name) { _putenv_s(name.c_str(), ""); }

// Kind, size, modification time and bytes: Windows has no inode to show a
// replace by rename, but the replaced file's time differs.
TreeState ReadTree(const std::string& dir) {
  TreeState tree;
  std::error_code missing;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir, missing)) {
    std::error_code error;
    auto kind = e.symlink_status(error).type();
    if (error) continue;
    std::string path = e.path().string();
    std::string state = std::to_string(static_cast<int>(kind)) + " ";
    if (kind == std::filesystem::file_type::regular) {
      auto time = std::filesystem::last_write_time(e.path(), error);
      state += std::to_string(time.time_since_epoch().count()) + " " + ReadFile(path);
    }
    tree[path.substr(dir.size())] = state;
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
