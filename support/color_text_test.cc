/*
 * Checks the colour writer by drawing on a test console and reading the screen cells back, and the
 * text helpers by comparing returned strings. Draw gives each case a fresh platform and returns
 * characters with their colours, so a test can tell a code shown as text from one that changed the
 * colour.
 */
#include "support/color_text.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace warden {
namespace {

struct Drawn {
  char ch;
  int fg;
};

// The cells a text leaves on row 1, as (character, colour) pairs.
std::vector<Drawn> Draw(const std::string& text, int start_colour = 7) {
  ScratchDir dir;
  TestPlatform t(dir.path());
  t.platform.TextColor(start_colour);
  ColorWrite(t.platform, text);
  std::vector<Drawn> runs;
  // The cursor rests one column past the last character written, which bounds the loop; the text
  // therefore has to fit on row 1.
  for (int x = 1; x < t.console.WhereX(); ++x) {
    const Cell& c = t.console.screen().at(x, 1);
    runs.push_back({static_cast<char>(c.ch), c.fg()});
  }
  return runs;
}

std::string Chars(const std::vector<Drawn>& runs) {
  std::string s;
  for (const Drawn& r : runs) s += r.ch;
  return s;
}

// Each case lists one colour per visible character. "abc`Xdef" loses only its back-quote and stays
// in 7, and a lone "`%" leaves no cell at all.
TEST(ColorWrite, SelectorsSetTheTextColour) {
  struct Case {
    const char* text;
    const char* shown;
    std::vector<int> colours;
  } cases[] = {
      {"`2Yes.", "Yes.", {2, 2, 2, 2}},
      {"`%", "", {}},
      {"1 player", "1 player", {7, 7, 7, 7, 7, 7, 7, 7}},
      {"$5", "$5", {7, 7}},
      {"abc`Xdef", "abcXdef", {7, 7, 7, 7, 7, 7, 7}},
      {"abc`", "abc", {7, 7, 7}},
      {"``2x", "x", {2}},
      {"``", "", {}},
      {"`0a`!b`@c`#d`$e`%f`9g`\"h", "abcdefg\"h", {10, 11, 12, 13, 14, 15, 9, 9, 9}},
  };
  for (const Case& c : cases) {
    std::vector<Drawn> runs = Draw(c.text);
    EXPECT_EQ(Chars(runs), c.shown) << c.text;
    std::vector<int> colours;
    colours.reserve(runs.size());
    for (const Drawn& r : runs) colours.push_back(r.fg);
    EXPECT_EQ(colours, c.colours) << c.text;
  }
}

TEST(ColorWrite, MainMenuLine) {
  std::vector<Drawn> runs = Draw("                   `2[`01`2] `%General Config", 4);
  ASSERT_EQ(Chars(runs), "                   [1] General Config");
  // No code in the line selects the start colour 4, so these 19 blanks show that nothing is
  // coloured before the first code.
  for (int i = 0; i < 19; ++i) EXPECT_EQ(runs[i].fg, 4);
  EXPECT_EQ(runs[19].fg, 2);
  EXPECT_EQ(runs[20].fg, 10);
  EXPECT_EQ(runs[21].fg, 2);
  EXPECT_EQ(runs[22].fg, 2);
  for (size_t i = 23; i < runs.size(); ++i) EXPECT_EQ(runs[i].fg, 15);
}

TEST(ColorWrite, ColourStaysAfterTheWriterAndLnEndsTheLine) {
  ScratchDir dir;
  TestPlatform t(dir.path());
  // The closing code has no text after it, yet its colour must outlast the call.
  ColorWriteLn(t.platform, "ab`4");
  EXPECT_EQ(t.console.TextColor(), 4);
  EXPECT_EQ(t.console.WhereX(), 1);
  EXPECT_EQ(t.console.WhereY(), 2);
  ColorWriteLn(t.platform, "");
  EXPECT_EQ(t.console.WhereY(), 3);
  ColorWrite(t.platform, "");
  EXPECT_EQ(t.console.WhereX(), 1);
}

TEST(TextHelpers, Table) {
  EXPECT_EQ(StripColorCodes("`2Bob`0"), "Bob");
  EXPECT_EQ(StripColorCodes("a``b"), "ab");
  EXPECT_EQ(StripColorCodes("x`"), "x");
  EXPECT_EQ(StripColorCodes("`Xy"), "y");
  EXPECT_EQ(TrimTrailing("ab  "), "ab");
  EXPECT_EQ(TrimTrailing("   "), "");
  EXPECT_EQ(TrimTrailing("ab\t"), "ab\t");
  EXPECT_EQ(TrimTrailing("  ab"), "  ab");
  EXPECT_EQ(TwoDigits(0), "00");
  EXPECT_EQ(TwoDigits(9), "09");
  EXPECT_EQ(TwoDigits(10), "10");
  EXPECT_EQ(TwoDigits(100), "100");
  // The code's digit and the byte 0x84 must pass unchanged, since only a-z are mapped.
  EXPECT_EQ(UpperCase("Sir Bob`2x\x84"), "SIR BOB`2X\x84");
  EXPECT_EQ(PadNumber(-5, 3), " -5");
  EXPECT_EQ(PadNumber(12345, 3), "12345");
  EXPECT_EQ(PadText("Wednesday", 9), "Wednesday");
  EXPECT_EQ(PadText("Sunday", 9), "   Sunday");
}

}  // namespace
}  // namespace warden
