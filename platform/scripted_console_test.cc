/*
 * Drives a scripted console through two pipes, one feeding keys and one collecting output, alone
 * or under a Platform run. A test writes its whole key script and closes that end before the
 * console reads, so the input ends where the script does. Output is read without blocking, so a
 * test can look both before and after the finish.
 */
#include "console/scripted_console.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "host/clock.h"
#include "files/files.h"
#include "host/halt.h"
#include "platform/platform.h"

namespace warden {
namespace {

class ScriptedConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(in_), 0);
    ASSERT_EQ(pipe(out_), 0);
    // The write end stays open, so an empty pipe has to end Printed's loop with an error instead
    // of blocking it.
    fcntl(out_[0], F_SETFL, O_NONBLOCK);
  }
  void TearDown() override {
    for (int fd : {in_[0], in_[1], out_[0], out_[1]})
      if (fd >= 0) close(fd);
  }
  void Script(const std::string& keys) {
    ASSERT_EQ(write(in_[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    close(in_[1]);
    // Marked closed so that TearDown does not close the number again.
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
    // The given text already holds its own newlines: with 2 rows, 23 more make 25.
    return first_rows + std::string(25 - rows, '\n');
  }

  int in_[2] = {-1, -1}, out_[2] = {-1, -1};
};

TEST_F(ScriptedConsoleTest, KeysAreTheInputDecoded) {
  Script("a\033OS\x7f\033x\xc3\xa9\r");
  ScriptedConsole console(in_[0], out_[1]);
  std::vector<int> keys;
  for (int key; (key = console.ReadKey()) != kEndOfKeys;) keys.push_back(key);
  // Zero leads an extended key: ESC O S gives 0, 62 and ESC x gives 0, 45; DEL becomes 8 and the
  // two bytes C3 A9 become 130.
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
  // Trailing blanks are cut. Column 70 leaves 69 spaces before the glyphs on row 3, and 21 empty
  // rows lead to row 25.
  std::string want = "  top\n\n" + std::string(69, ' ') + "\u2554\u2550\u2557\u2190\n" +
                     std::string(21, '\n') + "last\n";
  EXPECT_EQ(Printed(), want);
}

TEST_F(ScriptedConsoleTest, TheEndOfTheInputActsAsCtrlC) {
  Script("Bob\r");
  ScriptedConsole console(in_[0], out_[1]);
  Files files;
  FixedClock clock{DateTime{}};
  Platform platform(files, console, clock, "/nowhere/ward-cfg");
  int code = platform.Run([&] {
    platform.Write("Name: ");
    std::string name = platform.ReadLine();
    platform.Write(name);
    platform.ReadKey();
    platform.Write("never");
  });
  EXPECT_EQ(code, kExitBreak);
  EXPECT_EQ(Printed(), ScreenText("Name: Bob\nBob^C\n", 2));
}

TEST_F(ScriptedConsoleTest, ARunTimeErrorIsReportedAfterTheScreen) {
  Script("");
  ScriptedConsole console(in_[0], out_[1]);
  Files files;
  FixedClock clock{DateTime{}};
  Platform platform(files, console, clock, "/nowhere/ward-cfg");
  int code = platform.Run([&] {
    platform.Write("loading");
    RunError(kDosReadError);
  });
  EXPECT_EQ(code, kDosReadError);
  EXPECT_EQ(Printed(), ScreenText("loading\n", 1) + "Runtime error 100 at 0000:0000.\n");
}

}  // namespace
}  // namespace warden
