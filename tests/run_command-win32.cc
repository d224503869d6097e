#include <cstdio>

#include "tests/test_support.h"

namespace warden {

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
