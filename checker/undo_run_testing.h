// The undo tests' installation: five players of whom three are over the
// limits (one by three statistics, one in the game), every check on, the
// log and the news on. For the undo's tests on every host and for those
// that need POSIX users and modes.
#ifndef STATWARDEN_CHECKER_UNDO_RUN_TESTING_H_
#define STATWARDEN_CHECKER_UNDO_RUN_TESTING_H_

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/installation.h"

namespace warden {

inline std::vector<TestPlayer> Players() {
  std::vector<TestPlayer> p(5);
  p[0].name = "Bob";  // three statistics over: three writes of one record
  p[0].hit_points_max = 300;
  p[0].strength = 150;
  p[0].kids = 9;
  p[1].name = "Ann";
  p[2].name = "Cid";
  p[2].level = 2;
  p[2].charm = 61;
  p[3].name = "Online";
  p[3].on_now = 1;
  p[3].hit_points_max = 999;
  p[4].name = "`2Dee";
  p[4].user_fights = 11;
  return p;
}

class UndoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int s = 0; s < kStatisticCount; ++s) in.settings.CheckFlag(static_cast<Statistic>(s)) = 1;
    in.TurnOnLogAndNews();
    in.WriteSettings();
    in.WriteTemplate("1hit points |OH to |CH\r\n");
    in.WritePlayers(Players());
    before = ReadFile(players());
  }
  std::string players() const { return in.game() + "PLAYER.DAT"; }
  std::string undo_dir() const { return in.prog() + "undo/"; }
  // One run at the given second of the test's day.
  int RunAt(int second) {
    in.NewPlatform();
    DateTime t = TestDate();
    t.second = second;
    in.clock().set(t);
    return in.Run();
  }
  std::string Record(const std::string& file, long n) {
    return file.substr(236 * static_cast<size_t>(n), 236);
  }

  Installation in;
  std::string before;
};

}  // namespace warden

#endif
