// The fixture of the scripted console's tests: its keys and its screen on
// pipes. POSIX only.
#ifndef STATWARDEN_CONSOLE_SCRIPTED_CONSOLE_TESTING_H_
#define STATWARDEN_CONSOLE_SCRIPTED_CONSOLE_TESTING_H_

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

namespace warden {

class ScriptedConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(in_), 0);
    ASSERT_EQ(pipe(out_), 0);
    fcntl(out_[0], F_SETFL, O_NONBLOCK);
  }
  void TearDown() override {
    for (int fd : {in_[0], in_[1], out_[0], out_[1]})
      if (fd >= 0) close(fd);
  }
  void Script(const std::string& keys) {
    ASSERT_EQ(write(in_[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    close(in_[1]);
    in_[1] = -1;
  }
  std::string Printed() {
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = read(out_[0], buffer, sizeof buffer)) > 0) out.append(buffer, n);
    return out;
  }
  // The 25 lines of a screen whose first rows are given.
  static std::string ScreenText(const std::string& first_rows, int rows) {
    return first_rows + std::string(25 - rows, '\n');
  }

  int in_[2] = {-1, -1}, out_[2] = {-1, -1};
};

}  // namespace warden

#endif
