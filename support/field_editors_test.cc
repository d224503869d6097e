#include "support/field_editors.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/screen_rows.h"

namespace warden {
namespace {

// A rig with "ABCDEFGHIJ" in light grey on row 2 and the text colour set to
// green, as an editor screen leaves it after a prompt.
struct Field {
  Field() : rig(dir.path()) {
    rig.platform.GotoXY(1, 2);
    rig.platform.Write("ABCDEFGHIJ");
    rig.platform.TextColor(2);
  }
  std::string RowAtKey(size_t n) const { return Row(rig.console.at_keys().at(n).screen, 2); }
  std::string RowNow() const { return Row(rig.console.screen(), 2); }
  int X() const { return rig.console.WhereX(); }
  int Y() const { return rig.console.WhereY(); }
  ScratchDir dir;
  Rig rig;
};

TEST(EditYesNo, KeysSetClearOrKeepTheFlag) {
  struct Case {
    uint8_t flag;
    int key;
    uint8_t after;
  } cases[] = {
      {0, 'Y', 1}, {0, 'y', 1}, {1, 'N', 0}, {1, 'n', 0}, {1, 13, 1},
      {0, 13, 0},  {0, 'x', 0}, {1, ' ', 1}, {5, 13, 5}, {5, 'n', 0},
  };
  for (const Case& c : cases) {
    Field f;
    f.rig.console.PushKeys({c.key});
    uint8_t flag = c.flag;
    EditYesNo(f.rig.platform, flag, 3, 2, 5);
    EXPECT_EQ(flag, c.after) << "flag " << int(c.flag) << " key " << c.key;
  }
}

TEST(EditYesNo, BarAnswerAndClosingBlanks) {
  Field f;
  f.rig.console.PushKeys({'n'});
  uint8_t flag = 1;
  EditYesNo(f.rig.platform, flag, 3, 2, 5);
  // White on the blue bar of five columns, the cursor at its start.
  EXPECT_EQ(f.RowAtKey(0), "AB{F/1}Yes. {7}HIJ");
  EXPECT_EQ(f.rig.console.at_keys()[0].x, 3);
  // Redrawn on black; blanks through the column after the bar.
  EXPECT_EQ(f.RowNow(), "AB{F}No.   {7}IJ");
  EXPECT_EQ(f.X(), 9);
  EXPECT_EQ(f.Y(), 2);
  EXPECT_EQ(f.rig.console.TextColor(), 15);
  EXPECT_EQ(f.rig.console.Background(), 0);
}

TEST(EditYesNo, NarrowFieldGetsFourColumns) {
  Field f;
  f.rig.console.PushKeys({'y'});
  uint8_t flag = 0;
  EditYesNo(f.rig.platform, flag, 3, 2, 2);
  EXPECT_EQ(f.RowAtKey(0), "AB{F/1}No. {7}GHIJ");
  EXPECT_EQ(f.RowNow(), "AB{F}Yes. {7}HIJ");
  EXPECT_EQ(f.X(), 8);
}

TEST(EditYesNo, SecondCodeOfAFunctionKeyIsLeftForTheCaller) {
  Field f;
  f.rig.console.PushKeys({0, 59});
  uint8_t flag = 1;
  EditYesNo(f.rig.platform, flag, 3, 2, 5);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(f.rig.platform.ReadKey(), 59);
}

TEST(EditText, WhatIsStored) {
  struct Case {
    const char* name;
    std::string old;
    std::vector<int> keys;
    bool keep;
    std::string after;
  } cases[] = {
      {"typing continues at the end", "C:\\LORD\\", {'X', 13}, true, "C:\\LORD\\X"},
      {"erased, kept", "abc", {8, 8, 8, 13}, true, "abc"},
      {"erased, emptied", "abc", {8, 8, 8, 13}, false, ""},
      {"blanks only are no empty entry", "abc", {8, 8, 8, ' ', ' ', 13}, true, ""},
      {"trailing blanks go", "ab", {'c', ' ', ' ', 13}, false, "abc"},
      {"leading blanks stay", " lead", {13}, false, " lead"},
      {"old trailing blanks go too", "ab  ", {13}, true, "ab"},
      {"Backspace past the start", "ab", {8, 8, 8, 'x', 13}, false, "x"},
      // Keys of two codes type nothing: Left, Del, Home, F1, Alt-X.
      {"keys of two codes", "a", {0, 75, 0, 83, 0, 71, 0, 59, 0, 45, 'b', 13}, false, "ab"},
      {"a code 0 takes the next code along", "a", {0, 13, 13}, false, "a"},
      // Tab, Ctrl-A, Ctrl-S, Ctrl-Z and the other control bytes neither.
      {"control bytes", "a", {9, 1, 19, 26, 31, 2, 'b', 13}, false, "ab"},
      {"Ctrl-U empties, typing starts anew", "C:\\LORD\\", {21, '/', 's', 13}, true, "/s"},
      {"Ctrl-U then Enter, kept", "C:\\LORD\\", {21, 13}, true, "C:\\LORD\\"},
      {"Ctrl-U then Enter, emptied", "old", {21, 13}, false, ""},
      {"Ctrl-U, then Backspace stays empty", "ab", {21, 8, 'c', 13}, false, "c"},
      {"Esc keeps the value", "abc", {'x', 8, 8, 27}, false, "abc"},
      {"Esc after Ctrl-U keeps it too", "abc", {21, 27}, false, "abc"},
      {"Esc at once", "ab  ", {27}, false, "ab  "},
  };
  for (const Case& c : cases) {
    Field f;
    f.rig.console.PushKeys(c.keys);
    std::string value = c.old;
    EditText(f.rig.platform, value, 3, 2, 6, c.keep);
    EXPECT_EQ(value, c.after) << c.name;
    EXPECT_FALSE(f.rig.console.keys_left()) << c.name;
  }
}

TEST(EditText, BarBackspaceAndClosingBlanks) {
  Field f;
  f.rig.console.PushKeys({'x', 'y', 'z', 8, 13});
  std::string value = "`2a";
  EditText(f.rig.platform, value, 3, 2, 8, false);
  const auto& keys = f.rig.console.at_keys();
  // The old value as typed, colour code and all, green on the bar.
  EXPECT_EQ(Row(keys[0].screen, 2), "AB{2/1}`2a     ");
  EXPECT_EQ(keys[0].x, 6);
  EXPECT_EQ(Row(keys[3].screen, 2), "AB{2/1}`2axyz  ");
  EXPECT_EQ(keys[3].x, 9);
  // Backspace blanks the last character on the bar and steps back.
  EXPECT_EQ(Row(keys[4].screen, 2), "AB{2/1}`2axy   ");
  EXPECT_EQ(keys[4].x, 8);
  EXPECT_EQ(value, "`2axy");
  EXPECT_EQ(f.RowNow(), "AB{2}`2axy");
  EXPECT_EQ(f.X(), 12);
  EXPECT_EQ(f.rig.console.TextColor(), 2);
  EXPECT_EQ(f.rig.console.Background(), 0);
}

// Ctrl-U blanks all that the field showed, a value longer than the bar
// too, and typing starts at the bar's first column; Esc then shows the
// value as it was, on black.
TEST(EditText, CtrlUBlanksTheEntryAndEscShowsTheValueAgain) {
  Field f;
  f.rig.console.PushKeys({'x', 21, 'y', 27});
  std::string value = "abcdefghij";
  EditText(f.rig.platform, value, 3, 2, 4, false);
  const auto& keys = f.rig.console.at_keys();
  EXPECT_EQ(Row(keys[1].screen, 2), "AB{2/1}abcdefghijx");
  EXPECT_EQ(Row(keys[2].screen, 2), "AB{7/1}           ");
  EXPECT_EQ(keys[2].x, 3);
  EXPECT_EQ(Row(keys[3].screen, 2), "AB{2/1}y          ");
  EXPECT_EQ(keys[3].x, 4);
  EXPECT_EQ(value, "abcdefghij");
  EXPECT_EQ(f.RowNow(), "AB{2}abcdefghij{2/1} ");
  EXPECT_EQ(f.rig.console.Background(), 0);
}

TEST(EditText, BackspaceAtTheFirstColumnStaysThere) {
  Field f;
  f.rig.console.PushKeys({8, 8, 'q', 13});
  std::string value;
  EditText(f.rig.platform, value, 3, 2, 4, true);
  const auto& keys = f.rig.console.at_keys();
  EXPECT_EQ(Row(keys[2].screen, 2), "AB{7/1}    {7}GHIJ");
  EXPECT_EQ(keys[2].x, 3);
  EXPECT_EQ(value, "q");
  // Blanks from after "q" through column 7, one beyond the bar.
  EXPECT_EQ(f.RowNow(), "AB{2}q    {7}HIJ");
  EXPECT_EQ(f.X(), 8);
}

TEST(EditText, EntryGrowsPastTheBarUpTo255Characters) {
  Field f;
  f.rig.console.PushText(std::string(250, 'a') + "bcdefghijk\r");
  std::string value;
  EditText(f.rig.platform, value, 1, 2, 5, false);
  EXPECT_EQ(value, std::string(250, 'a') + "bcdef");
  // Every key is echoed, the ones not stored too: 260 characters from
  // column 1 of row 2 end at column 20 of row 5.
  EXPECT_EQ(f.rig.console.screen().at(20, 5).ch, 'k');
}

TEST(EditInteger, BarEchoAndValue) {
  Field f;
  f.rig.console.PushText("-42\r");
  int16_t value = 1234;
  EditInteger(f.rig.platform, value, 3, 2, 5);
  const auto& keys = f.rig.console.at_keys();
  // The old value is not shown: an empty bar.
  EXPECT_EQ(Row(keys[0].screen, 2), "AB{7/1}     {7}HIJ");
  EXPECT_EQ(keys[0].x, 3);
  EXPECT_EQ(Row(keys[3].screen, 2), "AB{2/1}-42  {7}HIJ");
  EXPECT_EQ(value, -42);
  EXPECT_EQ(f.RowNow(), "AB{F}-42   {7}IJ");
  EXPECT_EQ(f.X(), 9);
  EXPECT_EQ(f.Y(), 2);
  EXPECT_EQ(f.rig.console.TextColor(), 15);
  EXPECT_EQ(f.rig.console.Background(), 0);
}

// Text that is no number, or a number too big for 16 bits, keeps the
// field's value and shows it again; a number, 0 included, is stored.
TEST(EditInteger, WhatIsStored) {
  struct Case {
    std::string entry;
    int16_t after;
    const char* row;
  } cases[] = {
      {"abc", 99, "AB{F}99    {7}IJ"},   {"", 99, "AB{F}99    {7}IJ"},
      {"12 ", 99, "AB{F}99    {7}IJ"},   {"1OO", 99, "AB{F}99    {7}IJ"},
      {"-", 99, "AB{F}99    {7}IJ"},     {"0", 0, "AB{F}0     {7}IJ"},
      {"-0", 0, "AB{F}0     {7}IJ"},     {"$10000", 99, "AB{F}99    {7}IJ"},
      {"100", 100, "AB{F}100   {7}IJ"},  {"70000", 99, "AB{F}99    {7}IJ"},
      {"99999", 99, "AB{F}99    {7}IJ"}, {"-32768", -32768, "AB{F}-32768{7}IJ"},
  };
  for (const Case& c : cases) {
    Field f;
    f.rig.console.PushText(c.entry + "\r");
    int16_t value = 99;
    EditInteger(f.rig.platform, value, 3, 2, 5);
    EXPECT_EQ(value, c.after) << '"' << c.entry << '"';
    EXPECT_EQ(f.RowNow(), c.row) << '"' << c.entry << '"';
    EXPECT_EQ(f.X(), 9) << '"' << c.entry << '"';
  }
}

// The conversion as the Pascal run time's Val makes it, in 32 bits. Text
// that is no number leaves the variable as it was, and so does a number
// the field's 16 bits cannot hold (Val would keep its low 16 bits: 99999
// became -31073): the caller keeps its value.
TEST(ReadInteger, Conversion) {
  const std::optional<int16_t> kKept;
  struct Case {
    std::string entry;
    std::optional<int16_t> value;
  } cases[] = {
      {"12", 12},
      {"  12", 12},
      {"12 ", kKept},
      {"1 2", kKept},
      {"0012", 12},
      {"-1", -1},
      {" -1", -1},
      {"+7", 7},
      {"-0", 0},
      {"- 5", kKept},
      {"--1", kKept},
      {"+-1", kKept},
      {"12a", kKept},
      {"$1F", 31},
      {"$1f", 31},
      {"-$10", -16},
      {"+$a", 10},
      {"$FFFF", -1},  // a hexadecimal number takes all 16 bits
      {"$8000", -32768},
      {"-$8000", -32768},
      {"-$FFFF", 1},
      {"$0000000010", 16},  // leading zeros are no bits
      {"$000FFFF", -1},
      {"$10000", kKept},  // 17 bits
      {"$12345", kKept},
      {"$FFFFFFFF", kKept},
      {"$100000000", kKept},
      {"$G", kKept},
      {"$", kKept},
      {"-$", kKept},
      {"32767", 32767},
      {"-32768", -32768},
      {"32768", kKept},  // one past the field
      {"-32769", kKept},
      {"65535", kKept},
      {"70000", kKept},
      {"40000", kKept},
      {"99999", kKept},  // one digit too many
      {"2147483647", kKept},
      {"2147483648", kKept},
      {"-2147483648", kKept},
      {"-2147483649", kKept},
      {"3000000000", kKept},
      {"99999999999999999999", kKept},
      {"000000000000000000000007", 7},
      {"-0000000000000000032768", -32768},
      {"", kKept},
      {"-", kKept},
      {"+", kKept},
      {"abc", kKept},
  };
  for (const Case& c : cases) {
    Field f;
    f.rig.console.PushText(c.entry + "\r");
    int16_t value = 555;
    bool number = ReadInteger(f.rig.platform, value);
    EXPECT_EQ(number, c.value.has_value()) << '"' << c.entry << '"';
    EXPECT_EQ(value, c.value.value_or(555)) << '"' << c.entry << '"';
  }
}

TEST(ReadInteger, LineEditingKeys) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    int16_t value;
  } cases[] = {
      {"Backspace", {'1', '2', 8, '5', 13}, 15},
      {"Ctrl-S", {'1', '2', 19, 13}, 1},
      {"Esc erases the line", {'9', '9', 27, '7', 13}, 7},
      {"Ctrl-A erases the line", {'9', 1, '3', 13}, 3},
      {"function keys are dropped", {0, 59, '3', 13}, 3},
  };
  for (const Case& c : cases) {
    Field f;
    f.rig.console.PushKeys(c.keys);
    int16_t value = 555;
    ReadInteger(f.rig.platform, value);
    EXPECT_EQ(value, c.value) << c.name;
  }
}

}  // namespace
}  // namespace warden
