// Keys without a character (function, cursor and Alt keys) arrive as two
// codes, 0 and the PC scan code; the screens take each code as a key of its
// own, so a key whose scan code is the code of a character that the screen
// acts on acts as that character: PgDn (81) is Q everywhere, F10 (68) is D
// on the level screen. The README lists these keys for each screen; this
// test holds the list to what the screens do, for every scan code the key
// decoder gives.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/editor_session.h"

namespace warden {
namespace {

// Every scan code the key decoder gives: Shift-Tab, Alt and a letter, F1 to
// F10, the cursor keys, Ins and Del, Alt and a digit, F11 and F12.
std::vector<int> DecodedScanCodes() {
  std::vector<int> codes = {15};
  for (int c = 16; c <= 25; ++c) codes.push_back(c);
  for (int c = 30; c <= 38; ++c) codes.push_back(c);
  for (int c = 44; c <= 50; ++c) codes.push_back(c);
  for (int c = 59; c <= 68; ++c) codes.push_back(c);
  for (int c : {71, 72, 73, 75, 77, 79, 80, 81, 82, 83}) codes.push_back(c);
  for (int c = 120; c <= 129; ++c) codes.push_back(c);
  codes.push_back(133);
  codes.push_back(134);
  return codes;
}

struct Outcome {
  int exit_code;
  std::string file;
  // At each key read after the press: the 0 of a key of two codes is a
  // key that no screen acts on, and the scan code then acts.
  std::vector<std::vector<std::string>> screens;
};

Outcome RunWith(const std::vector<int>& before, const std::vector<int>& press) {
  Keys k;
  k.codes = before;
  k.codes.insert(k.codes.end(), press.begin(), press.end());
  size_t after = k.next();
  // What a field might take, then the way out.
  k.Text("5\r").Text("qqq");
  Session s;
  Outcome out;
  out.exit_code = s.Run(k);
  // The program directory names each run's own scratch directory.
  out.file = s.File().erase(512, 256);
  const auto& shots = s.rig.console.at_keys();
  for (size_t i = after; i < shots.size(); ++i) {
    out.screens.push_back(Rows(shots[i].screen));
    out.screens.back().push_back(std::to_string(shots[i].x) + "," + std::to_string(shots[i].y));
  }
  return out;
}

struct ScreenKeys {
  const char* name;
  std::vector<int> keys;       // from the main menu to the screen
  std::map<int, char> acting;  // scan code: the character it acts as
};

const ScreenKeys kScreenKeys[] = {
    {"main menu", {}, {{49, '1'}, {50, '2'}, {81, 'Q'}}},
    {"general settings", {'1'}, {{49, '1'}, {50, '2'}, {65, 'A'}, {66, 'B'}, {67, 'C'}, {81, 'Q'}}},
    // Level 2, its first maximum changed, so that D shows.
    {"level limits",
     {'2', '>', '1', '7', 13},
     {{44, ','}, {46, '.'}, {49, '1'}, {50, '2'}, {60, '<'}, {62, '>'}, {68, 'D'}, {81, 'Q'}}},
    {"exempt players", {'3'}, {{48, '0'}, {49, '1'}, {50, '2'}, {81, 'Q'}}},
};

// One case for each screen, so that ctest spreads them.
class ScanCodeKeys : public ::testing::TestWithParam<size_t> {};

TEST_P(ScanCodeKeys, ActAsTheCharacterOfTheirScanCode) {
  const ScreenKeys& screen = kScreenKeys[GetParam()];
  for (int scan : DecodedScanCodes()) {
    auto acting = screen.acting.find(scan);
    std::vector<int> as;  // the key it acts as, or none
    if (acting != screen.acting.end()) as.push_back(acting->second);
    Outcome with_scan = RunWith(screen.keys, {0, scan});
    Outcome want = RunWith(screen.keys, as);
    EXPECT_EQ(with_scan.exit_code, want.exit_code) << screen.name << ", scan code " << scan;
    EXPECT_EQ(FirstDifference(with_scan.file, want.file), "")
        << screen.name << ", scan code " << scan;
    EXPECT_EQ(with_scan.screens, want.screens) << screen.name << ", scan code " << scan;
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, ScanCodeKeys,
                         ::testing::Range<size_t>(0, std::size(kScreenKeys)));

}  // namespace
}  // namespace warden
