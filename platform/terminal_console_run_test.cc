// Platform::Run on the terminal console: what the shell's screen shows
// when the editor ends, on every way it ends.
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/terminal_console.h"
#include "console/terminal_console_testing.h"
#include "files/files.h"
#include "host/clock.h"
#include "host/halt.h"
#include "platform/platform.h"
#include "tests/test_support.h"

namespace warden {
namespace {

// The editor draws on the alternate screen; when it ends, the shell's
// screen is back as it was, and what the program wrote on leaving follows
// on it, in the terminal's own colours.
TEST_F(PtyConsoleTest, TheShellsScreenComesBackWithWhatIsSaidOnLeaving) {
  const std::string kShell = "$ echo before; ward-cfg";
  struct Case {
    const char* name;
    const char* typed;
    std::function<void(Platform&)> body;
    std::vector<std::string> after;  // the shell's rows after the shell's own two
    int exit_code;
  } cases[] = {
      {"Q",
       "q",
       [](Platform& p) {
         p.ReadKey();
         p.WriteLn();  // the menu's prompt is left
       },
       {},
       0},
      {"a failure at the save",
       "q",
       [](Platform& p) {
         p.ReadKey();
         p.WriteLn();
         p.WriteLn("  Error Writing to file: /srv/bbs/\x1b[2JSTATWRD.DAT.");
         p.WriteLn("  Please Correct and try again.");
         p.Stop();
       },
       {"  Error Writing to file: /srv/bbs/\u2190[2JSTATWRD.DAT.",
        "  Please Correct and try again."},
       1},
      {"a failure message after a clear",
       "",
       [](Platform& p) {
         p.ClrScr();
         p.WriteLn("  /srv/bbs/STATWRD.DAT is locked by another program!");
         p.Stop();
       },
       {"  /srv/bbs/STATWRD.DAT is locked by another program!"},
       1},
      {"Ctrl-C typed",
       "\x03",
       [](Platform& p) {
         p.GotoXY(30, 10);
         p.Write("Edit, [Q] to quit: ");
         p.ReadKey();
       },
       {"^C"},
       255},
      {"Ctrl-C from outside while a screen is drawn",
       "",
       [](Platform& p) {
         p.ClrScr();
         p.WriteLn("half a screen");
         RequestBreak();
         p.WriteLn("the rest");
       },
       {"^C"},
       255},
  };
  for (const Case& c : cases) {
    Vt vt;
    vt.Feed(kShell + "\r\nbefore\r\n");
    FixedClock clock(DateTime{});
    Files files(TestFileSystem(), clock);
    TerminalConsole console(slave_, slave_, true);
    console.Start();
    Platform p(files, console, clock, "");
    Type(c.typed);
    int code = p.Run([&] {
      p.TextColor(14);
      p.TextBackground(1);
      p.ClrScr();
      p.WriteLn("THE EDITOR'S SCREEN");
      console.Flush();
      c.body(p);
    });
    vt.Feed(Drain(master_));
    EXPECT_EQ(code, c.exit_code) << c.name;
    EXPECT_FALSE(vt.alternate()) << c.name;
    std::vector<std::string> rows;
    rows.reserve(kScreenHeight);
    for (int r = 0; r < kScreenHeight; ++r) rows.push_back(vt.Text(r));
    std::vector<std::string> want(kScreenHeight);
    want[0] = kShell;
    want[1] = "before";
    for (size_t i = 0; i < c.after.size(); ++i) want[2 + i] = c.after[i];
    EXPECT_EQ(rows, want) << c.name;
    EXPECT_EQ(vt.row(), 2 + static_cast<int>(c.after.size())) << c.name;
    EXPECT_EQ(vt.column(), 0) << c.name;
    EXPECT_TRUE(vt.cursor_visible()) << c.name;
    for (size_t i = 0; i < c.after.size(); ++i)
      EXPECT_EQ(vt.at(0, 2 + static_cast<int>(i)).fg, -1) << c.name << ": in the editor's colours";
  }
}

// A run-time error: the shell's screen comes back with nothing of what was
// being drawn, and the report goes to standard output after it.
TEST_F(PtyConsoleTest, ARunTimeErrorLeavesOnlyItsReport) {
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  int stdout_copy = dup(1);
  ASSERT_EQ(dup2(report[1], 1), 1);
  Vt vt;
  vt.Feed("$ ward-cfg\r\n");
  FixedClock clock(DateTime{});
  Files files(TestFileSystem(), clock);
  int code;
  {
    TerminalConsole console(slave_, slave_, true);
    console.Start();
    Platform p(files, console, clock, "");
    code = p.Run([&] {
      p.ClrScr();
      p.WriteLn("a screen being drawn");
      p.Write("and more");
      RunError(kDosWriteError);
    });
  }
  dup2(stdout_copy, 1);
  close(stdout_copy);
  close(report[1]);
  EXPECT_EQ(code, kDosWriteError);
  EXPECT_EQ(Drain(report[0]), "Runtime error 101 at 0000:0000.\n");
  close(report[0]);
  vt.Feed(Drain(master_));
  EXPECT_FALSE(vt.alternate());
  EXPECT_EQ(vt.Text(0), "$ ward-cfg");
  EXPECT_EQ(vt.Text(1), "");
  EXPECT_EQ(vt.row(), 1);
}

}  // namespace
}  // namespace warden
