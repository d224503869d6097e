// The terminal of the terminal console's tests: a model of one that
// takes exactly the sequences the console may send, and the fixtures that
// put the console on a pipe or on a pseudo-terminal. POSIX only.
#ifndef STATWARDEN_CONSOLE_TERMINAL_CONSOLE_TESTING_H_
#define STATWARDEN_CONSOLE_TERMINAL_CONSOLE_TESTING_H_

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/terminal_console.h"
#include "host/cp437.h"
#include "tests/cp437_chart.h"

namespace warden {

// A terminal that understands exactly the sequences the console may send
// (anything else fails the test), with autowrap off.
class Vt {
 public:
  Vt(int columns = kScreenWidth, int rows = kScreenHeight)
      : columns_(columns), rows_(rows), cells_(rows, std::vector<VtCell>(columns)) {}

  // Colours are kept as the SGR codes received, so bright red as 91 and bold red as 31 stay
  // distinguishable.
  struct VtCell {
    std::string glyph = " ";
    int fg = -1, bg = -1;  // SGR codes; -1 is the terminal's own colour
    bool bold = false;
  };

  // No parser state survives a call: a sequence split between two calls fails as cut short, so
  // callers pass whole flushes.
  void Feed(const std::string& bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
      unsigned char c = bytes[i];
      if (c == 0x1B) {
        i = Escape(bytes, i);
      } else if (c == '\r') {
        column_ = 0, ++i;
      } else if (c == '\n') {
        // The model has no scrolling. On the last row the test fails and the cursor stays, which
        // keeps row_ a valid index.
        EXPECT_LT(row_ + 1, rows_) << "a line feed that scrolls";
        if (row_ + 1 < rows_) ++row_;
        ++i;
      } else if (c < 0x20 || c == 0x7F) {
        ADD_FAILURE() << "control byte " << int(c) << " sent";
        ++i;
      } else {
        // The lead byte alone gives the length: 0xE2, which starts U+2550, means three bytes.
        size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        VtCell& cell = cells_[row_][column_];
        cell = VtCell{bytes.substr(i, length), fg_, bg_, bold_};
        // At the right margin the cursor stays put, so a further glyph overwrites the last cell
        // instead of wrapping.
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
    // For a row of spaces the search gives npos, and adding 1 wraps it to 0, so the result is
    // empty.
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  bool alternate() const { return alternate_; }
  int row() const { return row_; }
  int column() const { return column_; }
  bool cursor_visible() const { return cursor_visible_; }

 private:
  // Takes the index of the ESC and returns that of the first byte after the sequence. Even on a
  // failure the result is past i, so Feed's loop ends.
  size_t Escape(const std::string& bytes, size_t i) {
    if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
      ADD_FAILURE() << "ESC without [";
      return i + 1;
    }
    size_t j = i + 2;
    std::string parameters;
    while (j < bytes.size() &&
           ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';' || bytes[j] == '?'))
      parameters += bytes[j++];
    if (j >= bytes.size()) {
      ADD_FAILURE() << "sequence cut short";
      return j;
    }
    char final = bytes[j];
    std::vector<int> numbers;
    bool is_private = !parameters.empty() && parameters[0] == '?';
    std::string list = is_private ? parameters.substr(1) : parameters;
    // The bound is inclusive so that an empty list still yields one 0: "12;40" gives {12, 40} and
    // ESC[H gives {0}. The cases below can therefore read numbers[0] without a check.
    for (size_t start = 0; start <= list.size();) {
      size_t end = list.find(';', start);
      if (end == std::string::npos) end = list.size();
      numbers.push_back(end > start ? std::atoi(list.substr(start, end - start).c_str()) : 0);
      start = end + 1;
    }
    // Mode 7 is accepted but changes nothing, because Feed treats autowrap as off whether or not
    // it was told so.
    if (is_private && (final == 'h' || final == 'l') && numbers.size() == 1 &&
        (numbers[0] == 25 || numbers[0] == 7)) {
      if (numbers[0] == 25) cursor_visible_ = final == 'h';
    } else if (is_private && (final == 'h' || final == 'l') && numbers == std::vector<int>{1049}) {
      SwitchScreen(final == 'h');
    } else if (final == 'H' && numbers.size() <= 2) {
      // A parameter that is missing or 0 counts as 1, and positions past the edge are clamped:
      // ESC[24H goes to row_ 23, column_ 0.
      int r = numbers[0] > 0 ? numbers[0] : 1;
      int c = numbers.size() > 1 && numbers[1] > 0 ? numbers[1] : 1;
      row_ = std::min(r, rows_) - 1;
      column_ = std::min(c, columns_) - 1;
    } else if (final == 'C' && numbers.size() == 1) {
      // Moves at least one column and stops at the margin: from column_ 7, ESC[6C reaches 13.
      column_ = std::min(column_ + std::max(numbers[0], 1), columns_ - 1);
    } else if (final == 'J' && numbers == std::vector<int>{2}) {
      // Blanks take the colours selected at that moment and the cursor does not move, so a repaint
      // needs its reset before the clear and its ESC[H after it.
      for (auto& row : cells_)
        for (auto& cell : row) cell = VtCell{" ", fg_, bg_, bold_};
    } else if (final == 'm') {
      // Codes apply from left to right, so a leading 0 wipes the old state before the rest:
      // 0;1;33;40 ends as bold 33 on 40.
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
    // A second switch to the same screen must not swap again, or the normal screen's cells would
    // come up as the alternate ones.
    if (to_alternate == alternate_) return;
    alternate_ = to_alternate;
    std::swap(cells_, other_cells_);
    if (to_alternate) {
      saved_row_ = row_, saved_column_ = column_;
      // What was swapped in is either empty, before the first switch, or the previous alternate
      // screen, so it is rebuilt at full size.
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
inline Vt::VtCell Expected(const Cell& cell, bool bright_codes) {
  // Indexed by the low three bits of a DOS colour. The table does not go through AnsiColour, so a
  // mistake there shows as a mismatch.
  static const int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // red and blue swapped
  Vt::VtCell want;
  // Static, since this function runs for every cell compared, 2000 times for a full screen.
  static const std::array<std::string, 256> kChart = Cp437Chart();
  want.glyph = kChart[cell.ch];
  bool bright = cell.fg() >= 8;
  // DOS colour 12 is bright with low bits 4, so it becomes 91, or 31 with bold where bright codes
  // are not in use.
  want.fg = (bright && bright_codes ? 90 : 30) + kAnsi[cell.fg() & 7];
  want.bold = bright && !bright_codes;
  want.bg = 40 + kAnsi[cell.bg()];
  return want;
}

// Compares the top left columns by rows cells, then the cursor. The cursor is compared unclamped,
// so on a small terminal the caller first moves the model's cursor inside that area. A failed
// ASSERT leaves this function only; the calling test runs on.
inline void ExpectShows(const Vt& vt, const Screen& screen, bool bright_codes,
                        int columns = kScreenWidth, int rows = kScreenHeight) {
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      Vt::VtCell want = Expected(screen.at(c + 1, r + 1), bright_codes);
      const Vt::VtCell& got = vt.at(c, r);
      // A blank shows no text colour: only its background counts.
      auto is_blank = [](const std::string& glyph) { return glyph == " " || glyph == "\u00a0"; };
      // Both sides must be blank for glyph, text colour and bold to be ignored; a space and a
      // no-break space then count as equal.
      bool blank = is_blank(want.glyph) && is_blank(got.glyph);
      ASSERT_TRUE(
          (blank || (got.glyph == want.glyph && got.fg == want.fg && got.bold == want.bold)) &&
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
inline std::string Drain(int fd) {
  // The descriptor must be non-blocking: its writing end is usually still open, so a blocking read
  // would wait forever once the data ran out.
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
    // There is no input descriptor and Start is not called, so the console only writes. A pipe has
    // no window size, which leaves it at 80x25, the default size of vt_.
    console_ = std::make_unique<TerminalConsole>(-1, fds_[1], bright_);
  }
  void TearDown() override {
    // The console goes first, because its destructor calls Finish, which may still write to the
    // pipe.
    console_.reset();
    close(fds_[0]);
    close(fds_[1]);
  }
  // Flushes and returns what was sent, which the terminal also takes in.
  std::string Flush() {
    // The same thread writes and then reads, so all the output of one flush has to fit in the
    // pipe's buffer.
    console_->Flush();
    std::string sent = Drain(fds_[0]);
    vt_.Feed(sent);
    return sent;
  }
  // Starts from a clear, so drawing it twice gives the same cells. The last row holds 15 + 5 + 7 =
  // 27 characters, leaving the cursor at column 28 of row 4 in colour 2 on 0; tests expect these
  // values in the bytes sent.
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

// A pseudo-terminal as the console's terminal.
class PtyConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // O_NOCTTY, here and for the slave, keeps the pair from becoming the test process's
    // controlling terminal.
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    // The slave can be opened only after it is granted and unlocked.
    ASSERT_EQ(unlockpt(master_), 0);
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
    // Comes before any console is built, since the console's constructor already asks for the
    // size.
    SetSize(80, 25);
    // Only the master is non-blocking, for Drain; reads of keys from the slave still wait.
    fcntl(master_, F_SETFL, O_NONBLOCK);
    // Taken before Start changes the modes, for tests to compare with or put back.
    ASSERT_EQ(tcgetattr(slave_, &before_), 0);
  }
  void TearDown() override {
    close(slave_);
    close(master_);
  }
  void SetSize(int columns, int rows) {
    winsize size{};
    size.ws_col = columns;
    size.ws_row = rows;
    // The size set on the master is what the slave reports. The test process is not in this
    // terminal's foreground group, so no SIGWINCH reaches it and tests raise it themselves.
    ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &size), 0);
  }
  // Bytes written to the master arrive as keys on the slave. Call it after Start: in the ordinary
  // line mode, Ctrl-C and carriage return would be processed before the console could read them.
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

}  // namespace warden

#endif
