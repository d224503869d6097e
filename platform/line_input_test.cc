// The console's line input: echo, the editing keys and its 126-character limit.
#include "platform/platform.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace warden {
namespace {

// Each instance has its own directory, platform and screen, so no case sees what another typed.
struct LineInput {
  // The line that keys give, read from row 2, column 5.
  std::string Read(const std::vector<int>& keys) {
    // The keys must end with 13: ReadLine returns on Enter, and a list that runs out goes to Break
    // instead.
    t.console.PushKeys(keys);
    t.platform.GotoXY(5, 2);
    return t.platform.ReadLine();
  }
  std::string Row(int y) const {
    std::string row = t.console.screen().RowBytes(y);
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is empty.
    return row.substr(0, row.find_last_not_of(' ') + 1);
  }
  // Stays before t, which is built from its path: members are initialised in the order they are
  // declared.
  ScratchDir dir;
  TestPlatform t{dir.path()};
};

std::vector<int> Typed(const std::string& text) { return {text.begin(), text.end()}; }

std::string Digits(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += static_cast<char>('0' + i % 10);
  return text;
}

TEST(ReadLine, TakesAtMost126CharactersAndEchoesOnlyThose) {
  for (int typed : {125, 126, 127, 200}) {
    LineInput in;
    std::vector<int> keys = Typed(Digits(typed));
    keys.push_back(13);
    std::string want = Digits(std::min(typed, 126));
    EXPECT_EQ(in.Read(keys), want) << typed;
    // 76 characters fill row 2 from column 5, the rest go on row 3.
    EXPECT_EQ(in.Row(2), "    " + want.substr(0, 76)) << typed;
    // Even the shortest line, 125 characters, reaches past 76, so substr cannot throw; a full one
    // leaves 50 here.
    EXPECT_EQ(in.Row(3), want.substr(76)) << typed;
    EXPECT_EQ(in.Row(4), "") << typed;
    EXPECT_EQ(in.t.console.WhereX(), 1) << typed;
    EXPECT_EQ(in.t.console.WhereY(), 4) << typed;
  }
}

TEST(ReadLine, AFullLineTakesACharacterAgainOnceOneIsErased) {
  LineInput in;
  std::vector<int> keys = Typed(Digits(126) + "xy");
  // The full line drops x and y; 8 erases the 126th character, z takes its place and w is dropped
  // again.
  keys.insert(keys.end(), {8, 'z', 'w', 13});
  EXPECT_EQ(in.Read(keys), Digits(125) + "z");
}

TEST(ReadLine, EditingKeys) {
  struct Case {
    const char* what;
    // A 0 takes the next code with it, so the 13 in 0, 13 does not end the line.
    std::vector<int> keys;
    const char* line;
  } cases[] = {
      {"Backspace", {'a', 'b', 8, 'c', 13}, "ac"},
      {"Ctrl-S", {'a', 'b', 19, 13}, "a"},
      {"Backspace on nothing", {8, 8, 'a', 13}, "a"},
      {"Esc", {'a', 'b', 27, 'c', 13}, "c"},
      {"Ctrl-A", {'a', 1, 'b', 13}, "b"},
      {"other control codes", {'a', 9, 10, 2, 'b', 13}, "ab"},
      {"a key without a character", {'a', 0, 59, 0, 13, 'b', 13}, "ab"},
      {"bytes above 127", {0xC9, 0xB3, 13}, "\xC9\xB3"},
  };
  for (const Case& c : cases) {
    LineInput in;
    EXPECT_EQ(in.Read(c.keys), c.line) << c.what;
    // The screen must agree with the result: an erased character is overwritten with a blank,
    // which Row trims.
    EXPECT_EQ(in.Row(2), std::string("    ") + c.line) << c.what;
  }
}

}  // namespace
}  // namespace warden
