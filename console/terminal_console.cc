#include "console/terminal_console.h"

#include <algorithm>

#include "console/sgr.h"
#include "console/terminal_mode.h"
#include "console/terminal_signals.h"
#include "host/break_flag.h"
#include "host/cp437.h"
#include "host/write_all.h"

namespace warden {

namespace {

void AppendNumber(int n, std::string* out) { *out += std::to_string(n); }

// The cursor to a 0-based row and column.
void AppendCursorMove(int row, int column, std::string* out) {
  if (row == 0 && column == 0) {
    *out += "\x1b[H";
    return;
  }
  *out += "\x1b[";
  AppendNumber(row + 1, out);
  if (column > 0) {
    *out += ';';
    AppendNumber(column + 1, out);
  }
  *out += 'H';
}

// A blank shows no text colour: blanks that differ only in it look alike,
// and the screens' clears in the colour of their last prompt would
// otherwise resend every empty cell.
bool IsBlank(uint8_t ch) { return ch == ' ' || ch == 0 || ch == 0xFF; }
bool LooksAlike(const Cell& a, const Cell& b) {
  if (IsBlank(a.ch) && IsBlank(b.ch)) return a.bg() == b.bg();
  return a == b;
}

int GlyphLength(uint8_t byte) {
  char32_t code = Cp437ToUnicode(byte);
  return code < 0x80 ? 1 : code < 0x800 ? 2 : 3;
}

}  // namespace

TerminalConsole::TerminalConsole(int in_fd, int out_fd, bool bright_colours)
    : in_fd_(in_fd), out_fd_(out_fd), bright_(bright_colours), source_(in_fd), decoder_(source_) {
  source_.set_on_signal([this] { return OnSignal(); });
  QuerySize();
}

TerminalConsole::~TerminalConsole() { TerminalConsole::Finish(); }

void TerminalConsole::Start() {
  if (started_ || !HoldTerminal(in_fd_, out_fd_)) return;
  started_ = true;
  InstallTerminalSignalHandlers();
  TakeTerminal();
  QuerySize();
  Invalidate();
}

void TerminalConsole::Finish() {
  if (finished_) return;
  // The last screen is sent: a terminal without an alternate screen keeps
  // it, as DOS leaves it. (The destructor comes here too: no virtual call.)
  TerminalConsole::Flush();
  finished_ = true;
  if (!started_) {
    out_ += kTerminalReset;
    WriteOut();
    return;
  }
  ReleaseTerminal();
  RestoreSignalHandlers();
  bytes_written_ += sizeof kLeaveScreen - 1;
  // What the program said on leaving (a failure message, "^C") went onto
  // the alternate screen, which is gone now: it is said again on the
  // shell's screen, where the shell's cursor stands at the start of a line.
  size_t start = farewell_.find_first_not_of("\r\n");
  if (start == std::string::npos) return;
  out_ = farewell_.substr(start);
  if (out_.back() != '\n') out_ += "\r\n";
  farewell_.clear();
  WriteOut();
}

void TerminalConsole::Write(std::string_view bytes) {
  ScreenConsole::Write(bytes);
  for (unsigned char c : bytes) {
    if (c == '\r' || c == '\n' || c == 8) {
      farewell_ += static_cast<char>(c);
    } else if (c != 7) {
      AppendGlyphUtf8(c, &farewell_);
    }
  }
}

void TerminalConsole::WriteGlyphs(std::string_view bytes) {
  ScreenConsole::WriteGlyphs(bytes);
  for (unsigned char c : bytes) AppendGlyphUtf8(c, &farewell_);
}

void TerminalConsole::WriteLn() {
  ScreenConsole::WriteLn();
  farewell_ += "\r\n";
}

void TerminalConsole::ClearScreen() {
  ScreenConsole::ClearScreen();
  farewell_.clear();
}

void TerminalConsole::GotoXY(int x, int y) {
  ScreenConsole::GotoXY(x, y);
  farewell_.clear();
}

void TerminalConsole::Report(std::string_view text) {
  Finish();
  (void)WriteAll(1, text);  // nowhere left to say that it failed
}

int TerminalConsole::ReadKey() {
  farewell_.clear();
  int key = decoder_.ReadKey();
  // Only a pending Ctrl-Break breaks a wait off (OnSignal).
  if (key == ByteSource::kInterrupted) return kCtrlC;
  return key;
}

bool TerminalConsole::OnSignal() {
  if (BreakRequested()) return true;
  if (started_ && RepaintAsked()) Flush();
  return false;
}

void TerminalConsole::QuerySize() {
  int columns, rows;
  if (TerminalSize(out_fd_, &columns, &rows)) {
    columns_ = columns;
    rows_ = rows;
  } else {
    columns_ = kScreenWidth;
    rows_ = kScreenHeight;
  }
}

void TerminalConsole::Flush() {
  if (finished_) return;
  if (bool resized = false; started_ && TakeRepaint(&resized)) {
    if (resized) QuerySize();
    Invalidate();
  }
  if (shown_valid_) {
    SendChanges();
  } else {
    RepaintAll();
  }
  PlaceCursor();
  WriteOut();
}

void TerminalConsole::ShowNotice(std::string_view line) {
  if (!started_ || finished_) {
    Console::ShowNotice(line);
    return;
  }
  std::string text(line.substr(0, line.find('\n')));
  int width = columns_ < kScreenWidth ? columns_ : kScreenWidth;
  if (static_cast<int>(text.size()) > width - 1) text.resize(width - 1);
  text.resize(width - 1, ' ');
  int row = rows_ < kScreenHeight ? rows_ : kScreenHeight;
  out_ += "\x1b[" + std::to_string(row) + ";1H\x1b[0;7m" + text + "\x1b[0m";
  WriteOut();
  // What the terminal shows is no longer the model: the next Flush sends
  // the whole screen, that row included.
  sgr_attr_ = -1;
  cursor_known_ = false;
  Invalidate();
}

void TerminalConsole::RepaintAll() {
  // Cursor hidden while it runs over the screen; the area outside the
  // 80x25 model cleared in the terminal's own colours.
  out_ += "\x1b[?25l\x1b[0m\x1b[2J\x1b[H";
  sgr_attr_ = -1;
  int rows = rows_ < kScreenHeight ? rows_ : kScreenHeight;
  int columns = columns_ < kScreenWidth ? columns_ : kScreenWidth;
  for (int r = 0; r < kScreenHeight; ++r) {
    if (r > 0 && r < rows) out_ += "\r\n";
    for (int c = 0; c < kScreenWidth; ++c) {
      const Cell& cell = screen_.at(c + 1, r + 1);
      shown_[r][c] = r < rows && c < columns ? Emit(cell) : cell;
    }
  }
  cursor_known_ = false;
  shown_valid_ = true;
  PlaceCursor();
  out_ += "\x1b[?25h";
}

void TerminalConsole::SendChanges() {
  for (int r = 0; r < kScreenHeight; ++r) {
    for (int c = 0; c < kScreenWidth; ++c) {
      const Cell& cell = screen_.at(c + 1, r + 1);
      if (LooksAlike(cell, shown_[r][c])) continue;
      if (r >= rows_ || c >= columns_) {  // off a small terminal
        shown_[r][c] = cell;
        continue;
      }
      MoveTo(r, c);
      shown_[r][c] = Emit(cell);
    }
  }
}

void TerminalConsole::MoveTo(int row, int column) {
  if (cursor_known_ && cursor_row_ == row) {
    if (cursor_column_ == column) return;
    if (column > cursor_column_) {
      // A short run of unchanged cells in the current colours is cheaper
      // sent again than skipped with a cursor move.
      int gap = column - cursor_column_;
      std::string skip = "\x1b[" + std::to_string(gap) + "C";
      int cost = 0;
      bool same_colours = true;
      for (int c = cursor_column_; c < column && same_colours; ++c) {
        const Cell& shown = shown_[row][c];
        same_colours = shown.attr == sgr_attr_ ||
                       (IsBlank(shown.ch) && LooksAlike(shown, Cell{' ', static_cast<uint8_t>(sgr_attr_)}));
        cost += GlyphLength(shown.ch);
      }
      if (same_colours && cost < static_cast<int>(skip.size())) {
        for (int c = cursor_column_; c < column; ++c) shown_[row][c] = Emit(shown_[row][c]);
      } else {
        out_ += skip;
        cursor_column_ = column;
      }
      return;
    }
  }
  AppendCursorMove(row, column, &out_);
  cursor_row_ = row;
  cursor_column_ = column;
  cursor_known_ = true;
}

Cell TerminalConsole::Emit(const Cell& cell) {
  Cell shown = cell;
  if (sgr_attr_ >= 0 && IsBlank(cell.ch) && LooksAlike(cell, Cell{' ', static_cast<uint8_t>(sgr_attr_)})) {
    shown.attr = static_cast<uint8_t>(sgr_attr_);  // no colour change for a blank
  } else if (cell.attr != sgr_attr_) {
    out_ += SgrSequence(cell.fg(), cell.bg(), bright_);
    sgr_attr_ = cell.attr;
  }
  AppendGlyphUtf8(cell.ch, &out_);
  // Autowrap is off: at the right margin the cursor stays put, but not
  // every terminal agrees on where, so it is placed anew.
  if (++cursor_column_ >= kScreenWidth || cursor_column_ >= columns_) cursor_known_ = false;
  return shown;
}

void TerminalConsole::PlaceCursor() {
  // Never a move to a row or column that the terminal does not have (row
  // 25 of a terminal of 24 rows).
  int row = std::min(screen_.y(), rows_) - 1, column = std::min(screen_.x(), columns_) - 1;
  if (cursor_known_ && cursor_row_ == row && cursor_column_ == column) return;
  AppendCursorMove(row, column, &out_);
  cursor_row_ = row;
  cursor_column_ = column;
  cursor_known_ = true;
}

void TerminalConsole::WriteOut() {
  if (write_error_ == 0) write_error_ = WriteAll(out_fd_, out_);
  bytes_written_ += static_cast<long long>(out_.size());
  out_.clear();
}

}  // namespace warden
