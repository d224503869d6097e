/*
 * Runs a shell command, collecting its standard output until end of file before reaping it for the
 * exit code.
 */
#include <sys/wait.h>

#include <cstdio>

#include "tests/test_support.h"

namespace warden {

int RunCommand(const std::string& command, std::string* out) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  int status = pclose(pipe);
  if (out) *out = text;
  // Death by signal becomes 128 plus its number, as in shells: SIGKILL (9) gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace warden
