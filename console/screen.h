// The 80x25 text screen as DOS keeps it: cells of a CP437 byte and a colour
// attribute, a cursor and the current colours. Writing past column 80 wraps,
// a line end on row 25 scrolls, a clear fills with the background colour,
// and a cursor move off the screen is ignored.
#ifndef STATWARDEN_CONSOLE_SCREEN_H_
#define STATWARDEN_CONSOLE_SCREEN_H_

#include <cstdint>
#include <string>

namespace warden {

constexpr int kScreenWidth = 80;
constexpr int kScreenHeight = 25;
// The rows the editor's screens use: row 25 stays empty, so that they fit
// a terminal of 24 rows.
constexpr int kUsedRows = 24;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;  // text colour in the low nibble, background above it
  int fg() const { return attr & 0x0F; }
  int bg() const { return (attr >> 4) & 0x07; }
  bool operator==(const Cell&) const = default;
};

class Screen {
 public:
  Screen();

  // One byte as a DOS console writes it: CR, LF, BS and BEL act, every
  // other byte is a glyph.
  void Put(uint8_t ch);
  // One byte always shown as its glyph, control bytes included.
  void PutGlyph(uint8_t ch);
  void NewLine();  // CR LF
  void Clear();
  void GotoXY(int x, int y);  // 1-based; off the screen is ignored

  int x() const { return cx_ + 1; }
  int y() const { return cy_ + 1; }
  int fg() const { return fg_; }
  int bg() const { return bg_; }
  void set_fg(int fg) { fg_ = fg & 0x0F; }
  void set_bg(int bg) { bg_ = bg & 0x07; }
  uint8_t attr() const { return static_cast<uint8_t>(fg_ | (bg_ << 4)); }

  const Cell& at(int x, int y) const { return cells_[y - 1][x - 1]; }  // 1-based
  std::string RowBytes(int y) const;  // the 80 CP437 bytes of a row
  // The screen as UTF-8 text: 25 lines, trailing blanks of each removed.
  std::string Text() const;

 private:
  void LineFeed();

  Cell cells_[kScreenHeight][kScreenWidth];
  int cx_ = 0, cy_ = 0;
  int fg_ = 7, bg_ = 0;
};

}  // namespace warden

#endif
