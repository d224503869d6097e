/*
 * Checks the console's escape output by feeding it to a small terminal emulator and comparing the
 * resulting cells with the console's screen model. The pipe tests draw, flush and drain through a
 * descriptor pair that is no terminal, and several compare the exact bytes. The pseudo-terminal
 * tests add what needs a terminal device: modes, window size, signals and the alternate screen,
 * and some run a whole Platform on it. Output has to be fed in the order sent, because the
 * emulator keeps cursor, colours and screen between feeds.
 */
#include "console/terminal_console.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/clock.h"
#include "host/cp437.h"
#include "files/files.h"
#include "host/halt.h"
#include "platform/platform.h"
#include "tests/cp437_chart.h"

namespace warden {
namespace {

// A terminal that understands exactly the sequences the console may send
// (anything else fails the test), with autowrap off.
class Vt {
 public:
  Vt(int columns = kScreenWidth, int rows = kScreenHeight)
      : columns_(columns), rows_(rows), cells_(rows, std::vector<VtCell>(columns)) {}

  struct VtCell {
    std::string glyph = " ";
    int fg = -1, bg = -1;  // SGR codes; -1 is the terminal's own colour
    bool bold = false;
  };

  // A sequence must be complete within one call: no partial state is kept, so one split between
  // two calls fails the test.
  void Feed(const std::string& bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
      unsigned char c = bytes[i];
      if (c == 0x1B) {
        i = Escape(bytes, i);
      } else if (c == '\r') {
        column_ = 0, ++i;
      } else if (c == '\n') {
        // Scrolling would shift rows that the model still holds in place, so a line feed on the
        // last row fails and moves nothing.
        EXPECT_LT(row_ + 1, rows_) << "a line feed that scrolls";
        if (row_ + 1 < rows_) ++row_;
        ++i;
      } else if (c < 0x20 || c == 0x7F) {
        ADD_FAILURE() << "control byte " << int(c) << " sent";
        ++i;
      } else {
        // The lead byte gives the UTF-8 length: 0xC9 is below 0xE0, so two bytes; 0xE2 is below
        // 0xF0, so three.
        size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        VtCell& cell = cells_[row_][column_];
        cell = VtCell{bytes.substr(i, length), fg_, bg_, bold_};
        // With autowrap off the cursor sticks at the last column, and a further glyph overwrites
        // that cell.
        if (column_ + 1 < columns_) ++column_;
        i += length;
      }
    }
  }

  const VtCell& at(int column, int row) const { return cells_[row][column]; }
  // The glyphs of a row, trailing blanks removed.
  std::string Text(int row) const {
    std::string text;
    for (const VtCell& cell : cells_[row]) text += cell.glyph;
    // On an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, which yields an
    // empty string.
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  bool alternate() const { return alternate_; }
  int row() const { return row_; }
  int column() const { return column_; }
  bool cursor_visible() const { return cursor_visible_; }

 private:
  // Carries out the sequence that starts at i and returns the index after its final byte. On bad
  // input it records a failure and still moves forward, so Feed's loop ends.
  size_t Escape(const std::string& bytes, size_t i) {
    if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
      ADD_FAILURE() << "ESC without [";
      return i + 1;
    }
    size_t j = i + 2;
    std::string parameters;
    while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';' || bytes[j] == '?'))
      parameters += bytes[j++];
    if (j >= bytes.size()) {
      ADD_FAILURE() << "sequence cut short";
      return j;
    }
    char final = bytes[j];
    std::vector<int> numbers;
    bool is_private = !parameters.empty() && parameters[0] == '?';
    std::string list = is_private ? parameters.substr(1) : parameters;
    // The loop runs once even for an empty list, and an empty field counts as 0: no parameters
    // give {0}, and 1;33 gives {1, 33}. The branches below can therefore read numbers[0]
    // unchecked.
    for (size_t start = 0; start <= list.size();) {
      size_t end = list.find(';', start);
      if (end == std::string::npos) end = list.size();
      numbers.push_back(end > start ? std::atoi(list.substr(start, end - start).c_str()) : 0);
      start = end + 1;
    }
    if (is_private && (final == 'h' || final == 'l') && numbers.size() == 1 &&
        (numbers[0] == 25 || numbers[0] == 7)) {
      // Autowrap, mode 7, is accepted and ignored, as the emulator never wraps.
      if (numbers[0] == 25) cursor_visible_ = final == 'h';
    } else if (is_private && (final == 'h' || final == 'l') && numbers == std::vector<int>{1049}) {
      SwitchScreen(final == 'h');
    } else if (final == 'H' && numbers.size() <= 2) {
      // A missing or zero coordinate means 1, so ESC[H goes home and ESC[20;10H goes to row index
      // 19, column index 9.
      int r = numbers[0] > 0 ? numbers[0] : 1;
      int c = numbers.size() > 1 && numbers[1] > 0 ? numbers[1] : 1;
      row_ = std::min(r, rows_) - 1;
      column_ = std::min(c, columns_) - 1;
    } else if (final == 'C' && numbers.size() == 1) {
      column_ = std::min(column_ + std::max(numbers[0], 1), columns_ - 1);
    } else if (final == 'J' && numbers == std::vector<int>{2}) {
      for (auto& row : cells_)
        for (auto& cell : row) cell = VtCell{" ", fg_, bg_, bold_};
    } else if (final == 'm') {
      // Numbers apply from left to right: 0;1;33;40 resets, sets bold, then selects foreground 33
      // and background 40.
      for (int n : numbers) {
        if (n == 0) fg_ = bg_ = -1, bold_ = false;
        else if (n == 1) bold_ = true;
        else if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97)) fg_ = n;
        else if (n >= 40 && n <= 47) bg_ = n;
        else ADD_FAILURE() << "SGR " << n;
      }
    } else {
      ADD_FAILURE() << "unknown sequence ESC [" << parameters << final;
    }
    return j + 1;
  }

  // ESC[?1049h keeps the cursor and shows a cleared alternate screen;
  // ESC[?1049l shows the normal screen again, cursor and all.
  void SwitchScreen(bool to_alternate) {
    if (to_alternate == alternate_) return;
    alternate_ = to_alternate;
    std::swap(cells_, other_cells_);
    if (to_alternate) {
      saved_row_ = row_, saved_column_ = column_;
      cells_.assign(rows_, std::vector<VtCell>(columns_));
    } else {
      row_ = saved_row_, column_ = saved_column_;
    }
  }

  int columns_, rows_;
  std::vector<std::vector<VtCell>> cells_, other_cells_;
  bool alternate_ = false;
  int saved_row_ = 0, saved_column_ = 0;
  int row_ = 0, column_ = 0;
  int fg_ = -1, bg_ = -1;
  bool bold_ = false;
  bool cursor_visible_ = true;
};

// The SGR state a cell of the model must have on the terminal.
Vt::VtCell Expected(const Cell& cell, bool bright_codes) {
  // PC colours carry blue in bit 0 and red in bit 2, ANSI the reverse: 4 maps to 1 and 6 to 3,
  // while 0, 2, 5 and 7 stay.
  static const int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // red and blue swapped
  Vt::VtCell want;
  static const std::array<std::string, 256> kChart = Cp437Chart();
  want.glyph = kChart[cell.ch];
  bool bright = cell.fg() >= 8;
  // Colour 14 is 6 made bright: with the codes 90-97 it becomes 90 + 3 = 93, without them 33 and
  // bold.
  want.fg = (bright && bright_codes ? 90 : 30) + kAnsi[cell.fg() & 7];
  want.bold = bright && !bright_codes;
  want.bg = 40 + kAnsi[cell.bg()];
  return want;
}

// Compares the upper left part of the screen, columns by rows cells, and then the cursor; the
// model counts from 1, the emulator from 0. A failed ASSERT_TRUE leaves only this function, so the
// calling test runs on.
void ExpectShows(const Vt& vt, const Screen& screen, bool bright_codes, int columns = kScreenWidth,
                 int rows = kScreenHeight) {
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      Vt::VtCell want = Expected(screen.at(c + 1, r + 1), bright_codes);
      const Vt::VtCell& got = vt.at(c, r);
      // A blank shows no text colour: only its background counts.
      auto is_blank = [](const std::string& glyph) { return glyph == " " || glyph == "\u00a0"; };
      // Both glyphs have to be blank, with the no-break space counted as one; a blank shown for a
      // letter still fails.
      bool blank = is_blank(want.glyph) && is_blank(got.glyph);
      ASSERT_TRUE((blank || (got.glyph == want.glyph && got.fg == want.fg && got.bold == want.bold)) &&
                  got.bg == want.bg)
          << "cell " << c + 1 << "," << r + 1 << ": shows '" << got.glyph << "' " << got.fg << "/"
          << got.bg << (got.bold ? " bold" : "") << ", model '" << want.glyph << "' " << want.fg
          << "/" << want.bg << (want.bold ? " bold" : "");
    }
  }
  EXPECT_EQ(vt.row(), screen.y() - 1);
  EXPECT_EQ(vt.column(), screen.x() - 1);
}

// Everything written to a descriptor so far.
std::string Drain(int fd) {
  // The descriptor must be non-blocking: while the other end is open, only a failing read ends the
  // loop.
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, n);
  return out;
}

// A console writing into a pipe, with a terminal that reads the pipe.
class PipeConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(fds_), 0);
    fcntl(fds_[0], F_SETFL, O_NONBLOCK);
    // No test of this fixture calls Start, so terminal modes and signal handlers stay as they are
    // and Finish sends the short release, without leaving an alternate screen.
    console_ = std::make_unique<TerminalConsole>(-1, fds_[1], bright_);
  }
  void TearDown() override {
    console_.reset();
    close(fds_[0]);
    close(fds_[1]);
  }
  // Flushes and returns what was sent, which the terminal also takes in.
  std::string Flush() {
    console_->Flush();
    std::string sent = Drain(fds_[0]);
    vt_.Feed(sent);
    return sent;
  }
  // Leaves the cursor at row 4, column 28 (15 + 5 + 7 characters before it), in colour 2 on black;
  // expected strings in the tests rely on that.
  void DrawMenu() {
    console_->SetTextColor(7);
    console_->SetBackground(0);
    console_->ClearScreen();
    console_->WriteLn();
    console_->WriteLn();
    console_->SetTextColor(15);
    console_->Write("    STATWARDEN ");
    console_->SetTextColor(8);
    console_->Write("v1.5");
    console_->WriteLn();
    console_->SetTextColor(2);
    console_->Write("  [1] General  ");
    console_->SetTextColor(14);
    console_->SetBackground(4);
    console_->Write("Level");
    console_->SetBackground(0);
    console_->SetTextColor(2);
    console_->Write(" Edit: ");
  }

  int fds_[2];
  bool bright_ = true;
  std::unique_ptr<TerminalConsole> console_;
  Vt vt_;
};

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
  // The move goes to row 12, column 40; 32 is the text colour 2 that the menu left, 44 the blue
  // background, and the closing ESC[H takes the cursor home.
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
  // Column 6, unchanged between s and a, is sent again as T, which is shorter than a move; the six
  // columns 8 to 13 are skipped with ESC[6C.
  EXPECT_EQ(sent, "\x1b[3;5H\x1b[0;97;40msTa\x1b[6Cn\x1b[H");
  ExpectShows(vt_, console_->screen(), bright_);
}

TEST_F(PipeConsoleTest, ColoursArePcColours) {
  // Each pair is tried both ways: the bright colours 14 and 8 come as codes 90-97 or as bold with
  // 30-37, while colours below 8 look the same either way.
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
      // Finishing and draining here keeps one console's closing bytes out of the next one's
      // output.
      console.Finish();
      Drain(fds_[0]);
    }
  }
}

TEST_F(PipeConsoleTest, ControlBytesAreGlyphsNeverSequences) {
  // The length 10 is needed because the text holds a zero byte, at which a plain C string would
  // end.
  console_->WriteGlyphs(std::string("\x1b[2J\x07\x00\xc9\xcd\xbb\x7f", 10));
  std::string sent = Flush();
  ExpectShows(vt_, console_->screen(), bright_);
  EXPECT_EQ(vt_.at(0, 0).glyph, "\u2190");  // ESC
  // The escape byte takes one cell and [2J three more, so BEL is at index 4, the zero byte at 5
  // and 0xC9 at 6.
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
    // Up to five texts of up to eleven bytes each, drawn from all 256 values, so that texts can
    // run over a row's end and control bytes appear.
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
  // Forgetting what the terminal shows forces a full repaint, whose size is the yardstick below.
  console_->Invalidate();
  auto repaint = static_cast<long long>(Flush().size());
  ExpectShows(vt_, console_->screen(), bright_);
  // Repainting each round would cost 200 repaints; the changes have to stay under a quarter of
  // that, 50 repaints.
  EXPECT_LT(changes, 200 * repaint / 4);
}

TEST_F(PipeConsoleTest, FinishResetsColoursAndShowsTheCursor) {
  DrawMenu();
  Flush();
  // Drawn but not flushed, so the text can reach the terminal only through Finish.
  console_->Write("late");
  console_->Finish();
  std::string sent = Drain(fds_[0]);
  vt_.Feed(sent);
  ExpectShows(vt_, console_->screen(), bright_);  // what was drawn last is shown
  const std::string kRelease = "\x1b[0m\x1b[?7h\x1b[?25h";
  ASSERT_GE(sent.size(), kRelease.size());
  EXPECT_EQ(sent.substr(sent.size() - kRelease.size()), kRelease);
  // Report also calls Finish, so a second call has to send nothing.
  console_->Finish();
  EXPECT_EQ(Drain(fds_[0]), "");
}

// A pseudo-terminal as the console's terminal.
class PtyConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // O_NOCTTY keeps the pair from becoming the test process's controlling terminal, which would
    // tie the process to its signals.
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
    // A new pseudo-terminal can report a size of 0 by 0, which TerminalSize refuses, so a size is
    // set before a console starts.
    SetSize(80, 25);
    fcntl(master_, F_SETFL, O_NONBLOCK);
    ASSERT_EQ(tcgetattr(slave_, &before_), 0);
  }
  void TearDown() override {
    close(slave_);
    close(master_);
  }
  // The pair is not this process's controlling terminal, so changing its size sends no signal
  // here; the tests raise SIGWINCH themselves.
  void SetSize(int columns, int rows) {
    winsize size{};
    size.ws_col = columns;
    size.ws_row = rows;
    ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &size), 0);
  }
  void Type(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  termios Modes() {
    termios now{};
    EXPECT_EQ(tcgetattr(slave_, &now), 0);
    return now;
  }

  int master_ = -1, slave_ = -1;
  termios before_{};
};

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
    // Six keys make seven values: ESC [[D is one key that reads as 0 and 62, while the two bytes
    // C3 A9 become 130.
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
  // Asks for the current action without setting one; the stop signal stands for the whole table of
  // handlers.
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
  // The handler only sets flags, so nothing is sent until the flush.
  raise(SIGWINCH);
  console.Flush();
  // A fresh emulator has no background set in its cells, so it can match only after a full
  // repaint.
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
  // Stands for the continue after a stop: the handler puts the raw modes back at once and marks a
  // repaint for the next flush.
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
  // The bytes are searched too, because the emulator clamps a move to row 25 to its last row and
  // would hide it.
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
  // The cursor wanted at row 25, column 1 is sent as row 24, with the column left out because it
  // is 1.
  EXPECT_EQ(Drain(master_), "\x1b[24H");

  SetSize(80, 25);
  raise(SIGWINCH);
  console.GotoXY(3, 2);
  console.Flush();
  Vt full;
  full.Feed(Drain(master_));
  ExpectShows(full, console.screen(), true);
  // The first text fills columns 1 to 6 and the second starts at column 10, which leaves three
  // blanks between them.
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
         // The escape byte in the path has to come out as a left arrow; sent raw, it and the
         // following [2J would clear the screen.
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
         // Asks for a break in mid-drawing; the run is expected to end at the WriteLn that
         // follows, with 255 and only ^C left to see.
         RequestBreak();
         p.WriteLn("the rest");
       },
       {"^C"},
       255},
  };
  for (const Case& c : cases) {
    Vt vt;
    // The shell's two rows go in first, on the normal screen, which leaves the cursor on row index
    // 2, where the parting lines should begin.
    vt.Feed(kShell + "\r\nbefore\r\n");
    Files files;
    FixedClock clock(DateTime{});
    TerminalConsole console(slave_, slave_, true);
    console.Start();
    Platform p(files, console, clock, "");
    // Typed after Start, so that the bytes arrive in raw mode: Ctrl-C is then read as a key and
    // nothing is echoed.
    Type(c.typed);
    int code = p.Run([&] {
      p.TextColor(14);
      p.TextBackground(1);
      p.ClrScr();
      p.WriteLn("THE EDITOR'S SCREEN");
      // Sends the editor's screen for certain, so that its absence afterwards has to come from
      // leaving the alternate screen.
      console.Flush();
      c.body(p);
    });
    // The test calls no Finish: the run itself has to have given the terminal back by now.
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
  // Standard output is pointed at the pipe while the console lives, since Report writes to
  // descriptor 1 and not to the terminal.
  int stdout_copy = dup(1);
  ASSERT_EQ(dup2(report[1], 1), 1);
  Vt vt;
  vt.Feed("$ ward-cfg\r\n");
  Files files;
  FixedClock clock(DateTime{});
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
  // Putting the real output back and closing report[1] removes both write ends of the pipe. Drain
  // then meets the end of the data; this pipe is a blocking one, so with a write end open it would
  // hang.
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
