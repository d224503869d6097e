// For the tests: a screen row as one line of text with its colours marked,
// and a console that keeps a copy of the screen at every key read and
// before every clear, so a test can look at each screen the operator saw.
//
// Row notation: the characters of the row up to its last visible cell,
// with "{X}" before a character whose text colour X (a hex digit) differs
// from the one before it, and "{X/B}" where the background B is not black.
// The row starts in light grey on black. A blank shows no text colour, so
// blanks mark only a change of background.
#ifndef STATWARDEN_TESTS_SCREEN_ROWS_H_
#define STATWARDEN_TESTS_SCREEN_ROWS_H_

#include <cstddef>
#include <string>
#include <vector>

#include "console/screen.h"
#include "files/files.h"
#include "host/clock.h"
#include "platform/platform.h"
#include "tests/memory_console.h"
#include "tests/test_support.h"

namespace warden {

inline std::string Marker(int fg, int bg) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string m = "{";
  m += kHex[fg & 15];
  if (bg != 0) {
    m += '/';
    m += kHex[bg & 7];
  }
  return m + "}";
}

inline std::string Row(const Screen& screen, int y) {
  int last = 0;
  for (int x = 1; x <= kScreenWidth; ++x) {
    const Cell& c = screen.at(x, y);
    if (c.ch != ' ' || c.bg() != 0) last = x;
  }
  std::string row;
  int fg = 7, bg = 0;
  for (int x = 1; x <= last; ++x) {
    const Cell& c = screen.at(x, y);
    if (c.ch == ' ') {
      if (c.bg() != bg) row += Marker(fg, bg = c.bg());
    } else if (c.fg() != fg || c.bg() != bg) {
      row += Marker(fg = c.fg(), bg = c.bg());
    }
    row += static_cast<char>(c.ch);
  }
  return row;
}

// All 25 rows, for comparing a whole screen.
inline std::vector<std::string> Rows(const Screen& screen) {
  std::vector<std::string> rows;
  for (int y = 1; y <= kScreenHeight; ++y) rows.push_back(Row(screen, y));
  return rows;
}

struct Shot {
  Screen screen;
  int x, y;  // the cursor
  size_t keys_read;  // keys handed out before it was taken
};

class RecordingConsole : public MemoryConsole {
 public:
  int ReadKey() override {
    at_keys_.push_back({screen(), WhereX(), WhereY(), at_keys_.size()});
    return MemoryConsole::ReadKey();
  }
  void ClearScreen() override {
    before_clears_.push_back({screen(), WhereX(), WhereY(), at_keys_.size()});
    MemoryConsole::ClearScreen();
  }
  // The screen as it stood when key n (from 0) was asked for.
  const std::vector<Shot>& at_keys() const { return at_keys_; }
  const Shot& AtKey(size_t n) const { return at_keys_.at(n); }
  // The screen as it stood before clear n (from 0).
  const std::vector<Shot>& before_clears() const { return before_clears_; }
  // The screen as key n and what it led to left it, just before the next
  // clear: a field editor's last strokes show here.
  const Shot& AfterKey(size_t n) const {
    for (const Shot& shot : before_clears_)
      if (shot.keys_read > n) return shot;
    return before_clears_.at(before_clears_.size());  // none: throws
  }

 private:
  std::vector<Shot> at_keys_;
  std::vector<Shot> before_clears_;
};

// A program on the recording console.
using Rig = BasicTestPlatform<RecordingConsole>;

}  // namespace warden

#endif
