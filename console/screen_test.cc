/*
 * Tests the screen model by writing to it and reading back cells, rows and the cursor. Most
 * scrolling tests start from NumberedRows, where each row's text and colour tell which row it was,
 * so a row that moved or got lost shows up. Positions are 1-based here, as in the public methods
 * of Screen.
 */
#include "console/screen.h"

#include <string>

#include <gtest/gtest.h>

namespace warden {
namespace {

void PutText(Screen& s, const std::string& text) {
  for (unsigned char c : text) s.Put(c);
}

// Row y as its text, trailing blanks gone.
std::string Text(const Screen& s, int y) {
  // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is an empty
  // string.
  std::string row = s.RowBytes(y);
  return row.substr(0, row.find_last_not_of(' ') + 1);
}

// Every row names itself ("row 1" .. "row 25"), in colour y & 15.
Screen NumberedRows() {
  // No row gets near column 80, so nothing scrolls while filling. The cursor ends at column 7 of
  // row 25 with text colour 25 & 15 = 9.
  Screen s;
  for (int y = 1; y <= kScreenHeight; ++y) {
    s.GotoXY(1, y);
    s.set_fg(y & 15);
    PutText(s, "row " + std::to_string(y));
  }
  return s;
}

void ExpectScrolledOnce(const Screen& s, uint8_t bottom_attr) {
  for (int y = 1; y < kScreenHeight; ++y) {
    EXPECT_EQ(Text(s, y), "row " + std::to_string(y + 1)) << "row " << y;
    EXPECT_EQ(s.at(1, y).fg(), (y + 1) & 15) << "row " << y;
  }
  for (int x = 1; x <= kScreenWidth; ++x)
    EXPECT_EQ(s.at(x, kScreenHeight), (Cell{' ', bottom_attr})) << "column " << x;
}

TEST(Screen, TheEightyFirstCharacterWrapsToTheNextRow) {
  Screen s;
  s.GotoXY(1, 3);
  // The 79 letters leave the cursor on column 80; b fills that cell and wraps, so c lands in
  // column 1 of row 4.
  PutText(s, std::string(79, 'a'));
  EXPECT_EQ(s.x(), 80);
  EXPECT_EQ(s.y(), 3);
  PutText(s, "bc");
  EXPECT_EQ(s.at(80, 3).ch, 'b');
  EXPECT_EQ(s.at(1, 4).ch, 'c');
  EXPECT_EQ(s.x(), 2);
  EXPECT_EQ(s.y(), 4);
}

// Each way of moving off the last row scrolls the screen up one row, and
// the new bottom row is blank in the colours in use at that moment.
TEST(Screen, LeavingRow25ScrollsAndTheNewRowTakesTheCurrentColours) {
  struct Case {
    const char* what;
    int x;
    void (*act)(Screen&);
    int x_after;
  } cases[] = {
      {"CR LF", 12, [](Screen& s) { s.NewLine(); }, 1},
      {"LF alone keeps the column", 12, [](Screen& s) { s.Put('\n'); }, 12},
      {"a glyph in column 80", 80, [](Screen& s) { s.Put('Z'); }, 1},
      {"a control glyph in column 80", 80, [](Screen& s) { s.PutGlyph('\n'); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Screen s = NumberedRows();
    s.GotoXY(c.x, kScreenHeight);
    // Text colour 14 and background 1 make the attribute 14 + 1 * 16 = 0x1E that is expected
    // below.
    s.set_fg(14);
    s.set_bg(1);
    c.act(s);
    EXPECT_EQ(s.x(), c.x_after);
    EXPECT_EQ(s.y(), kScreenHeight);
    // Row 24 now ends in the glyph just written, so its text is no longer exactly "row 25" and
    // ExpectScrolledOnce would fail; these cases check the start of the row instead.
    if (c.x == 80) {  // what was written went up with its row
      EXPECT_EQ(s.at(80, kScreenHeight - 1).attr, 0x1E);
      EXPECT_EQ(s.RowBytes(kScreenHeight - 1).substr(0, 6), "row 25");
      continue;
    }
    ExpectScrolledOnce(s, 0x1E);
  }
}

TEST(Screen, TwoScrollsMoveEveryRowUpTwo) {
  Screen s = NumberedRows();
  s.GotoXY(1, kScreenHeight);
  s.NewLine();
  s.set_bg(4);
  s.NewLine();
  for (int y = 1; y <= kScreenHeight - 2; ++y)
    EXPECT_EQ(Text(s, y), "row " + std::to_string(y + 2));
  EXPECT_EQ(s.at(1, kScreenHeight - 1).bg(), 0);  // blanked before the colour changed
  EXPECT_EQ(s.at(1, kScreenHeight).bg(), 4);
}

TEST(Screen, ALineFeedAboveTheLastRowOnlyMovesTheCursor) {
  Screen s = NumberedRows();
  s.GotoXY(7, 24);
  s.Put('\n');
  EXPECT_EQ(s.x(), 7);
  EXPECT_EQ(s.y(), 25);
  EXPECT_EQ(Text(s, 1), "row 1");
  EXPECT_EQ(Text(s, 25), "row 25");
}

TEST(Screen, ControlBytes) {
  Screen s;
  // After abc the cursor is on column 4. Two backspaces take it to column 2 without erasing, X and
  // Y replace b and c, the bell does nothing, and Z replaces a after the CR.
  PutText(s, "abc\b\bX\aY\rZ");
  EXPECT_EQ(Text(s, 1), "ZXY");
  EXPECT_EQ(s.x(), 2);
  s.GotoXY(1, 2);
  s.Put('\b');  // nothing left of column 1
  EXPECT_EQ(s.x(), 1);
  EXPECT_EQ(s.y(), 2);
  s.PutGlyph('\r');
  s.PutGlyph(7);
  EXPECT_EQ(s.RowBytes(2).substr(0, 2), "\r\a");
  EXPECT_EQ(s.x(), 3);
}

TEST(Screen, AClearFillsWithTheBackgroundAndHomesTheCursor) {
  Screen s = NumberedRows();
  // Text colour 2 on background 5 gives the attribute 0x52 expected in every cell.
  s.set_fg(2);
  s.set_bg(5);
  s.GotoXY(40, 20);
  s.Clear();
  EXPECT_EQ(s.x(), 1);
  EXPECT_EQ(s.y(), 1);
  for (int y = 1; y <= kScreenHeight; ++y)
    for (int x = 1; x <= kScreenWidth; ++x)
      ASSERT_EQ(s.at(x, y), (Cell{' ', 0x52})) << x << "," << y;
}

TEST(Screen, AMoveOffTheScreenIsIgnored) {
  Screen s;
  s.GotoXY(80, 25);
  for (auto [x, y] : {std::pair{0, 5}, {81, 5}, {5, 0}, {5, 26}, {-1, -1}}) {
    s.GotoXY(x, y);
    EXPECT_EQ(s.x(), 80) << x << "," << y;
    EXPECT_EQ(s.y(), 25) << x << "," << y;
  }
}

TEST(Screen, TextIsTheRowsAsUtf8WithoutTrailingBlanks) {
  Screen s;
  PutText(s, "\xC9\xCD\xBB  ");
  s.GotoXY(3, 25);
  PutText(s, "end");
  // The first line end closes row 1, the 23 others are the blank rows 2 to 24, and row 25 keeps
  // its two leading blanks.
  std::string want = "\u2554\u2550\u2557\n" + std::string(23, '\n') + "  end\n";
  EXPECT_EQ(s.Text(), want);
}

}  // namespace
}  // namespace warden
