/*
 * Plays scripted keys through whole editor sessions, in which the first 3 opens the exempt players
 * screen from the main menu. The tests compare the drawn rows and the cursor at chosen keys, and
 * the saved file byte for byte. Label and ExemptRows build the expected rows.
 */
#include "editor/exempt_screen.h"

#include <gtest/gtest.h>

#include "tests/editor_session.h"

namespace warden {
namespace {

// The prompt of slot 0-9, as it shows, up to its last visible character.
std::string Label(int slot) {
  std::string number = slot < 9 ? " #" + std::to_string(slot + 1) : "#10";
  // A colour mark stands before the first visible character it applies to. The prompt turns white
  // before the second blank, but the mark comes after it.
  return "    {2}[{A}" + std::to_string(slot) + "{2}]  {F}Exempt Player " + number + ":";
}

std::map<int, std::string> ExemptRows(const std::map<int, std::string>& names) {
  std::map<int, std::string> rows;
  for (int slot = 0; slot < 10; ++slot) {
    auto name = names.find(slot);
    rows[5 + slot] = Label(slot) + (name == names.end() ? "" : " " + name->second);
  }
  // The last name is on row 14 and two empty lines follow, which puts the prompt on row 17.
  rows[17] = "    {2}[{A}0{2}-{A}9{2}] Edit, [{A}Q{2}] to Quit:";
  return rows;
}

TEST(ExemptScreen, EmptySlotsOfANewFile) {
  Session s;
  EXPECT_EQ(s.Run(Keys().Text("3qq")), 0);
  std::vector<std::string> want = EditorScreen(ExemptRows({}));
  EXPECT_EQ(want[13], "    {2}[{A}9{2}]  {F}Exempt Player #10:");
  EXPECT_EQ(Rows(s.AtKey(1).screen), want);
  // The prompt shows 29 characters, its closing blank included, so the cursor waits in column 30.
  EXPECT_EQ(s.AtKey(1).x, 30);
  EXPECT_EQ(s.AtKey(1).y, 17);
}

TEST(ExemptScreen, NamesEditedShownAndSaved) {
  const std::string long_name = "The Quite Unreasonably Long Name Of A Player!";  // 45
  Session s;
  Bytes file = NewFile(s.dir.path());
  file.Str(2062 + 256 * 1, "Carl  ");
  file.Str(2062 + 256 * 2, "Dan   ");
  file.Str(2062 + 256 * 9, "Zed");
  WriteFile(s.Path(), file.data);

  Keys k;
  k.Key('3');
  // Key number of the first key pressed on the exempt screen, when the names still show as loaded.
  size_t before = k.next();
  k.Key('0').Text("Bob  ").Key(kEnterKey);
  // "Carl  " has six characters with its blanks, so six backspaces empty it.
  k.Key('1').Key(kBackspaceKey, 6).Key(kEnterKey);
  // Longer than the 20 columns of the field, which must limit neither the stored name nor the
  // redrawn row.
  k.Key('4').Text(long_name).Key(kEnterKey);
  k.Key('9').Key(kBackspaceKey, 3).Text("  Al").Key(kEnterKey);
  for (char slot : std::string("35678")) k.Key(slot).Text(std::string("P") + slot).Key(kEnterKey);
  size_t after = k.next();
  k.Text("qq");
  EXPECT_EQ(s.Run(k), 0);

  EXPECT_EQ(Rows(s.AtKey(before).screen),
            EditorScreen(ExemptRows({{1, "{2}Carl"}, {2, "{2}Dan"}, {9, "{2}Zed"}})));
  EXPECT_EQ(Rows(s.AtKey(after).screen),
            EditorScreen(ExemptRows({{0, "{2}Bob"},
                                     {2, "{2}Dan"},
                                     {3, "{2}P3"},
                                     {4, "{2}" + long_name},
                                     {5, "{2}P5"},
                                     {6, "{2}P6"},
                                     {7, "{2}P7"},
                                     {8, "{2}P8"},
                                     {9, "  {2}Al"}})));

  Bytes want = file;
  want.Str(2062, "Bob");
  want.Byte(2062 + 256 * 1, 0);  // erased: the characters stay behind the length
  want.Byte(2062 + 256 * 2, 3);  // trimmed at the save
  want.Str(2062 + 256 * 4, long_name);
  want.Str(2062 + 256 * 9, "  Al");
  for (int slot : {3, 5, 6, 7, 8}) want.Str(2062 + 256 * slot, "P" + std::to_string(slot));
  EXPECT_EQ(FirstDifference(s.File(), want.data), "");
}

TEST(ExemptScreen, BarAndClosingBlanks) {
  struct Case {
    char key;
    int row;
    std::string bar;
    int bar_x;
    std::string after;
  } cases[] = {
      {'0', 5, Label(0) + " {F/1}" + std::string(20, ' '), 29, Label(0) + " {2}!"},
      {'9', 14, Label(9) + " {2/1}Zed" + std::string(17, ' '), 32, Label(9) + " {2}Zed!"},
  };
  for (const Case& c : cases) {
    Session s;
    Bytes file = NewFile(s.dir.path());
    file.Str(2062 + 256 * 9, "Zed");
    WriteFile(s.Path(), file.data);
    // The script ends without quitting, hence 255. Key 1 opens the field, key 2 types into it and
    // key 3 closes it.
    EXPECT_EQ(s.Run(Keys().Key('3').Key(c.key).Text("!").Key(kEnterKey)), 255) << c.key;
    EXPECT_EQ(Row(s.AtKey(2).screen, c.row), c.bar) << c.key;
    EXPECT_EQ(s.AtKey(2).x, c.bar_x) << c.key;
    EXPECT_EQ(Row(s.AfterKey(3).screen, c.row), c.after) << c.key;
    // The closed field covers columns 29 to 49, one more than the bar, and the cursor ends in
    // column 50 whatever the name's length.
    EXPECT_EQ(s.AfterKey(3).x, 50) << c.key;
  }
}

}  // namespace
}  // namespace warden
