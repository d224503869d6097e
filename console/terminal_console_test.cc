#include "console/terminal_console.h"

#include <signal.h>
#include <unistd.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/terminal_console_testing.h"
#include "host/cp437.h"
#include "tests/cp437_chart.h"

namespace warden {
namespace {

TEST_F(PipeConsoleTest, FirstFlushPaintsEveryCell) {
  DrawMenu();
  std::string sent = Flush();
  EXPECT_NE(sent.find("\x1b[2J"), std::string::npos);
  ExpectShows(vt_, console_->screen(), bright_);
  EXPECT_TRUE(vt_.cursor_visible());
}

TEST_F(PipeConsoleTest, NothingChangedSendsNothing) {
  DrawMenu();
  Flush();
  EXPECT_EQ(Flush(), "");
  // The screens redraw everything after each key: the same screen drawn
  // again from a cleared one is no change.
  DrawMenu();
  EXPECT_EQ(Flush(), "");
  ExpectShows(vt_, console_->screen(), bright_);
}

// The screens clear in the colour their last prompt left; a blank shows no
// text colour, so that is no change either.
TEST_F(PipeConsoleTest, BlanksThatDifferOnlyInTextColourAreNoChange) {
  DrawMenu();
  Flush();
  console_->SetTextColor(2);
  console_->ClearScreen();
  console_->SetTextColor(7);
  DrawMenu();
  EXPECT_EQ(Flush(), "");
  // But a blank on another background is.
  console_->GotoXY(40, 12);
  console_->SetBackground(1);
  console_->Write(" ");
  console_->GotoXY(1, 1);
  EXPECT_EQ(Flush(), "\x1b[12;40H\x1b[0;32;44m \x1b[H");
  ExpectShows(vt_, console_->screen(), bright_);
}

TEST_F(PipeConsoleTest, OneChangedCellSendsOnlyThatCell) {
  DrawMenu();
  Flush();
  int x = console_->WhereX(), y = console_->WhereY();
  console_->GotoXY(10, 20);
  console_->SetTextColor(12);
  console_->Write("X");
  console_->GotoXY(x, y);
  // The cell, in its colours, then the cursor back where the model has it.
  EXPECT_EQ(Flush(), "\x1b[20;10H\x1b[0;91;40mX\x1b[4;28H");
  ExpectShows(vt_, console_->screen(), bright_);

  console_->GotoXY(10, 20);
  console_->Write("Y");
  console_->GotoXY(x, y);
  EXPECT_EQ(Flush(), "\x1b[20;10HY\x1b[4;28H");  // the colours are still selected
}

TEST_F(PipeConsoleTest, ACursorMoveAloneSendsOnlyTheMove) {
  DrawMenu();
  Flush();
  console_->GotoXY(20, 10);
  EXPECT_EQ(Flush(), "\x1b[10;20H");
  console_->GotoXY(1, 1);
  EXPECT_EQ(Flush(), "\x1b[H");
}

TEST_F(PipeConsoleTest, NearbyChangesOnARowShareOneMove) {
  DrawMenu();
  Flush();
  console_->SetTextColor(15);
  console_->GotoXY(5, 3);
  console_->Write("s");  // STATWARDEN -> sTATWARDEN
  console_->GotoXY(7, 3);
  console_->Write("a");  // -> sTaTWARDEN
  console_->GotoXY(14, 3);
  console_->Write("n");  // -> sTaTWARDEn
  console_->GotoXY(1, 1);
  std::string sent = Flush();
  EXPECT_EQ(sent, "\x1b[3;5H\x1b[0;97;40msTa\x1b[6Cn\x1b[H");
  ExpectShows(vt_, console_->screen(), bright_);
}

TEST_F(PipeConsoleTest, ColoursArePcColours) {
  const struct {
    int fg, bg;
    const char* with_bright;
    const char* with_bold;
  } kColours[] = {
      {4, 0, "\x1b[0;31;40m", "\x1b[0;31;40m"},      // red is ANSI 1
      {1, 4, "\x1b[0;34;41m", "\x1b[0;34;41m"},      // blue is ANSI 4
      {6, 1, "\x1b[0;33;44m", "\x1b[0;33;44m"},      // brown is ANSI 3
      {14, 0, "\x1b[0;93;40m", "\x1b[0;1;33;40m"},   // yellow
      {8, 7, "\x1b[0;90;47m", "\x1b[0;1;30;47m"},    // dark grey
  };
  for (bool bright : {true, false}) {
    for (const auto& colour : kColours) {
      TerminalConsole console(-1, fds_[1], bright);
      console.SetTextColor(colour.fg);
      console.SetBackground(colour.bg);
      console.ClearScreen();
      console.Write("x");
      console.Flush();
      std::string sent = Drain(fds_[0]);
      EXPECT_NE(sent.find(std::string(bright ? colour.with_bright : colour.with_bold) + "x"),
                std::string::npos)
          << colour.fg << " on " << colour.bg << (bright ? "" : " without 90-97");
      console.Finish();
      Drain(fds_[0]);
    }
  }
}

TEST_F(PipeConsoleTest, ControlBytesAreGlyphsNeverSequences) {
  console_->WriteGlyphs(std::string("\x1b[2J\x07\x00\xc9\xcd\xbb\x7f", 10));
  std::string sent = Flush();
  ExpectShows(vt_, console_->screen(), bright_);
  EXPECT_EQ(vt_.at(0, 0).glyph, "\u2190");  // ESC
  EXPECT_EQ(vt_.at(4, 0).glyph, "\u2022");  // BEL
  EXPECT_EQ(vt_.at(6, 0).glyph, "\u2554");
  EXPECT_EQ(vt_.at(7, 0).glyph, "\u2550");
  EXPECT_EQ(vt_.at(9, 0).glyph, "\u2302");
}

TEST_F(PipeConsoleTest, TheBottomRightCellIsDrawnWithoutScrolling) {
  console_->GotoXY(80, 25);
  console_->WriteGlyphs("Z");  // wraps the model's cursor to row 25 after a scroll
  console_->GotoXY(79, 25);
  console_->WriteGlyphs("\xdb");
  Flush();
  ExpectShows(vt_, console_->screen(), bright_);
}

// Whatever the model goes through, the terminal ends up showing it, and
// the changes cost less than repainting.
TEST_F(PipeConsoleTest, RandomEditsKeepTheTerminalEqualToTheModel) {
  std::mt19937 random_bits(1234);
  auto random = [&] { return static_cast<int>(random_bits() % 0x10000); };
  DrawMenu();
  Flush();
  long long changes = 0;
  for (int round = 0; round < 200; ++round) {
    int edits = random() % 6;
    for (int e = 0; e < edits; ++e) {
      console_->GotoXY(1 + random() % 80, 1 + random() % 25);
      console_->SetTextColor(random() % 16);
      console_->SetBackground(random() % 8);
      std::string text;
      for (int n = random() % 12; n > 0; --n) text += static_cast<char>(random() % 256);
      console_->WriteGlyphs(text);
    }
    if (round % 50 == 49) DrawMenu();
    changes += static_cast<long long>(Flush().size());
    ExpectShows(vt_, console_->screen(), bright_);
  }
  console_->Invalidate();
  auto repaint = static_cast<long long>(Flush().size());
  ExpectShows(vt_, console_->screen(), bright_);
  EXPECT_LT(changes, 200 * repaint / 4);
}

TEST_F(PipeConsoleTest, FinishResetsColoursAndShowsTheCursor) {
  DrawMenu();
  Flush();
  console_->Write("late");
  console_->Finish();
  std::string sent = Drain(fds_[0]);
  vt_.Feed(sent);
  ExpectShows(vt_, console_->screen(), bright_);  // what was drawn last is shown
  const std::string kRelease = "\x1b[0m\x1b[?7h\x1b[?25h";
  ASSERT_GE(sent.size(), kRelease.size());
  EXPECT_EQ(sent.substr(sent.size() - kRelease.size()), kRelease);
  console_->Finish();
  EXPECT_EQ(Drain(fds_[0]), "");
}

TEST_F(PtyConsoleTest, RawModeWhileHeldAndTheModesBackAfter) {
  {
    TerminalConsole console(slave_, slave_, true);
    console.Start();
    termios raw = Modes();
    EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN));
    EXPECT_FALSE(raw.c_iflag & (IXON | ICRNL));
    std::string sent = Drain(master_);
    EXPECT_NE(sent.find("\x1b[?7l"), std::string::npos);  // autowrap off

    // Keys as the terminal sends them, Ctrl-C and Ctrl-S among them.
    Type("\x03\x13\r\x7f\x1b[[D\xc3\xa9");
    std::vector<int> keys(7);
    for (int& key : keys) key = console.ReadKey();
    EXPECT_EQ(keys, (std::vector<int>{3, 19, 13, 8, 0, 62, 130}));
    console.Finish();
  }
  termios after = Modes();
  EXPECT_EQ(after.c_lflag, before_.c_lflag);
  EXPECT_EQ(after.c_iflag, before_.c_iflag);
  EXPECT_EQ(after.c_oflag, before_.c_oflag);
  EXPECT_EQ(after.c_cc[VMIN], before_.c_cc[VMIN]);
  struct sigaction now;
  sigaction(SIGTSTP, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);  // the handlers are gone again
  std::string sent = Drain(master_);
  EXPECT_NE(sent.find("\x1b[0m\x1b[?7h\x1b[?25h"), std::string::npos);
}

TEST_F(PtyConsoleTest, AResizeRepaintsForTheNewSize) {
  TerminalConsole console(slave_, slave_, true);
  console.Start();
  console.Write("top left");
  console.GotoXY(70, 20);
  console.Write("far corner");
  console.GotoXY(1, 2);
  console.Flush();
  Drain(master_);

  SetSize(60, 15);
  raise(SIGWINCH);
  console.Flush();
  Vt small(60, 15);
  std::string sent = Drain(master_);
  small.Feed(sent);
  EXPECT_NE(sent.find("\x1b[2J"), std::string::npos);
  ExpectShows(small, console.screen(), true, 60, 15);  // nothing beyond the edge sent

  SetSize(80, 25);
  raise(SIGWINCH);
  console.Flush();
  Vt full;
  full.Feed(Drain(master_));
  ExpectShows(full, console.screen(), true);
  console.Finish();
}

TEST_F(PtyConsoleTest, AContinueTakesTheTerminalBackAndRepaints) {
  TerminalConsole console(slave_, slave_, true);
  console.Start();
  console.Write("still here");
  console.Flush();
  Drain(master_);
  // Someone had the terminal while the program was stopped.
  ASSERT_EQ(tcsetattr(slave_, TCSANOW, &before_), 0);
  raise(SIGCONT);
  EXPECT_FALSE(Modes().c_lflag & (ICANON | ECHO));
  console.Flush();
  Vt vt;
  vt.Feed(Drain(master_));
  ExpectShows(vt, console.screen(), true);
  console.Finish();
}

// A terminal of 24 rows never gets anything for the model's row 25, and a
// resize between 24 and 25 rows shows or hides it.
TEST_F(PtyConsoleTest, TwentyFourRowsNeverGetRow25) {
  SetSize(80, 24);
  TerminalConsole console(slave_, slave_, true);
  console.Start();
  console.Write("top left");
  console.GotoXY(1, 24);
  console.Write("row 24");
  console.GotoXY(1, 25);
  console.SetBackground(4);
  console.Write("ROW 25");
  console.GotoXY(3, 2);
  console.Flush();
  std::string sent = Drain(master_);
  Vt short_vt(80, 24);
  short_vt.Feed(sent);
  ExpectShows(short_vt, console.screen(), true, 80, 24);
  EXPECT_TRUE(short_vt.alternate());
  EXPECT_EQ(sent.find("ROW"), std::string::npos);
  EXPECT_EQ(sent.find("\x1b[25"), std::string::npos) << "a move to row 25";

  // A change on row 25 alone sends nothing; a cursor that the model puts
  // there stays on the terminal's last row.
  console.GotoXY(10, 25);
  console.Write("more");
  console.GotoXY(3, 2);
  console.Flush();
  EXPECT_EQ(Drain(master_), "");
  console.GotoXY(1, 25);
  console.Flush();
  EXPECT_EQ(Drain(master_), "\x1b[24H");

  SetSize(80, 25);
  raise(SIGWINCH);
  console.GotoXY(3, 2);
  console.Flush();
  Vt full;
  full.Feed(Drain(master_));
  ExpectShows(full, console.screen(), true);
  EXPECT_EQ(full.Text(24), "ROW 25   more");

  SetSize(80, 24);
  raise(SIGWINCH);
  console.Flush();
  sent = Drain(master_);
  Vt short_again(80, 24);
  short_again.Feed(sent);
  ExpectShows(short_again, console.screen(), true, 80, 24);
  EXPECT_EQ(sent.find("ROW"), std::string::npos);
  console.Finish();
}
}  // namespace
}  // namespace warden
