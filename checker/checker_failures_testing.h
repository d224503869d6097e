// For the failure tests of the checker: an installation with the log and
// the news on and a cheating player, run from its own directory (error.log
// is written to the current one).
#ifndef STATWARDEN_CHECKER_CHECKER_FAILURES_TESTING_H_
#define STATWARDEN_CHECKER_CHECKER_FAILURES_TESTING_H_

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/installation.h"

namespace warden {

class CheckerFailureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    in.TurnOnLogAndNews();
    in.WriteSettings();
    in.WriteTemplate("1hit points |OH to |CH\r\n");
    in.WritePlayers({Installation::Cheater()});
    players_before = ReadFile(in.game() + "PLAYER.DAT");
    settings_before = ReadFile(in.prog() + "STATWRD.DAT");
    // error.log goes to the current directory.
    old_cwd = std::filesystem::current_path();
    std::filesystem::current_path(in.root());
  }
  void TearDown() override { std::filesystem::current_path(old_cwd); }

  // The lock files in the installation and the game's directory.
  std::vector<std::string> Locks() {
    std::vector<std::string> locks;
    for (const std::string& dir : {in.prog(), in.game(), in.logs()})
      for (const std::string& name : Entries(dir))
        if (name.back() == 'X') locks.push_back(dir + name);
    return locks;
  }
  const std::vector<std::string> none = {};

  std::string Line(size_t i) {
    auto& lines = in.console().lines();
    return i < lines.size() ? lines[i] : "<no line " + std::to_string(i) + ">";
  }

  Installation in;
  std::string players_before, settings_before;
  std::filesystem::path old_cwd;
};

}  // namespace warden

#endif
