/*
 * Draws bytes into the cell array and moves the cursor. Put acts on the four control bytes and
 * hands the rest to PutGlyph; wrapping and line ends both go through LineFeed, the one place that
 * scrolls. cx_ and cy_ are 0-based and stay inside the array, which the unchecked indexing relies
 * on.
 */
#include "console/screen.h"

#include "host/cp437.h"

namespace warden {

Screen::Screen() = default;

void Screen::LineFeed() {
  if (cy_ < kScreenHeight - 1) {
    ++cy_;
    return;
  }
  // Rows are copied from the top down, so each is read before it is overwritten.
  for (int r = 1; r < kScreenHeight; ++r)
    for (int c = 0; c < kScreenWidth; ++c) cells_[r - 1][c] = cells_[r][c];
  for (int c = 0; c < kScreenWidth; ++c)
    cells_[kScreenHeight - 1][c] = Cell{' ', attr()};
}

void Screen::Put(uint8_t ch) {
  switch (ch) {
    case '\r': cx_ = 0; return;
    case '\n': LineFeed(); return;
    case 8: if (cx_ > 0) --cx_; return;
    case 7: return;
    default: PutGlyph(ch);
  }
}

void Screen::PutGlyph(uint8_t ch) {
  cells_[cy_][cx_] = Cell{ch, attr()};
  // The wrap comes at once and not with the next glyph, so a glyph in column 80 of row 25 already
  // scrolls the screen.
  if (++cx_ == kScreenWidth) {
    cx_ = 0;
    LineFeed();
  }
}

void Screen::NewLine() {
  cx_ = 0;
  LineFeed();
}

void Screen::Clear() {
  for (auto& row : cells_)
    for (auto& cell : row) cell = Cell{' ', attr()};
  cx_ = cy_ = 0;
}

void Screen::GotoXY(int x, int y) {
  if (x < 1 || x > kScreenWidth || y < 1 || y > kScreenHeight) return;
  cx_ = x - 1;
  cy_ = y - 1;
}

std::string Screen::RowBytes(int y) const {
  std::string row;
  for (int c = 0; c < kScreenWidth; ++c) row.push_back(static_cast<char>(cells_[y - 1][c].ch));
  return row;
}

std::string Screen::Text() const {
  std::string out;
  for (int r = 1; r <= kScreenHeight; ++r) {
    std::string row = RowBytes(r);
    size_t end = row.find_last_not_of(' ');
    row.resize(end == std::string::npos ? 0 : end + 1);
    out += Cp437ToUtf8(row);
    out += '\n';
  }
  return out;
}

}  // namespace warden
