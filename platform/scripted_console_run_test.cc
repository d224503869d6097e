// Platform::Run on the scripted console: the end of the keys and a
// run-time error.
#include <string>

#include <gtest/gtest.h>

#include "console/scripted_console.h"
#include "console/scripted_console_testing.h"
#include "files/files.h"
#include "host/clock.h"
#include "host/halt.h"
#include "platform/platform.h"
#include "tests/test_support.h"

namespace warden {
namespace {

TEST_F(ScriptedConsoleTest, TheEndOfTheInputActsAsCtrlC) {
  Script("Bob\r");
  ScriptedConsole console(in_[0], out_[1]);
  FixedClock clock{DateTime{}};
  Files files{TestFileSystem(), clock};
  Platform platform(files, console, clock, "/nowhere/ward-cfg");
  int code = platform.Run([&] {
    platform.Write("Name: ");
    std::string name = platform.ReadLine();
    platform.Write(name);
    // The line read has used up the whole script, carriage return included, so this read meets the
    // end of the input; the run ends here and the write below is not reached.
    platform.ReadKey();
    platform.Write("never");
  });
  EXPECT_EQ(code, kExitBreak);
  // The first Bob is the echo of the typed line, the second the program's own write; ^C follows it
  // on the same row.
  EXPECT_EQ(Printed(), ScreenText("Name: Bob\nBob^C\n", 2));
}

TEST_F(ScriptedConsoleTest, ARunTimeErrorIsReportedAfterTheScreen) {
  Script("");
  ScriptedConsole console(in_[0], out_[1]);
  FixedClock clock{DateTime{}};
  Files files{TestFileSystem(), clock};
  Platform platform(files, console, clock, "/nowhere/ward-cfg");
  int code = platform.Run([&] {
    platform.Write("loading");
    RunError(kDosReadError);
  });
  EXPECT_EQ(code, kDosReadError);
  // Report calls Finish first, which sends the screen to the same descriptor, so the text drawn
  // comes before the error line.
  EXPECT_EQ(Printed(), ScreenText("loading\n", 1) + "Runtime error 100 at 0000:0000.\n");
}
}  // namespace
}  // namespace warden
