/*
 * Drives the scripted console over two pipes: the keys are written and their pipe closed before
 * the console exists, so reading runs to an end of input. The printed screen is then compared byte
 * for byte.
 */
#include "console/scripted_console.h"

#include <string>

#include <gtest/gtest.h>

#include "console/scripted_console_testing.h"

namespace warden {
namespace {

TEST_F(ScriptedConsoleTest, KeysAreTheInputDecoded) {
  Script("a\033OS\x7f\033x\xc3\xa9\r");
  ScriptedConsole console(in_[0], out_[1]);
  std::vector<int> keys;
  for (int key; (key = console.ReadKey()) != kEndOfKeys;) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<int>{'a', 0, 62, 8, 0, 45, 130, 13}));
  EXPECT_EQ(console.ReadKey(), kEndOfKeys);
}

TEST_F(ScriptedConsoleTest, TheFinalScreenIsPrintedOnceAsText) {
  Script("");
  ScriptedConsole console(in_[0], out_[1]);
  console.SetTextColor(14);
  console.Write("  top   ");
  console.GotoXY(70, 3);
  console.WriteGlyphs("\xc9\xcd\xbb\x1b");
  console.GotoXY(1, 25);
  console.Write("last");
  EXPECT_EQ(Printed(), "");  // nothing before the end
  console.Finish();
  console.Finish();
  // Rows 1 to 3 end in three line feeds, 21 empty rows follow, and "last" is row 25.
  std::string want = "  top\n\n" + std::string(69, ' ') + "\u2554\u2550\u2557\u2190\n" +
                     std::string(21, '\n') + "last\n";
  EXPECT_EQ(Printed(), want);
}

}  // namespace
}  // namespace warden
