#include "support/field_editors.h"

#include <string_view>

#include "console/pc_colours.h"
#include "platform/platform.h"
#include "console/screen.h"
#include "support/color_text.h"

namespace warden {

namespace {

// The blue bar the field is typed on; the cursor is left at its start.
void DrawBar(Platform& p, int x, int y, int width) {
  p.GotoXY(x, y);
  p.TextBackground(kFieldBackground);
  if (width > 0) p.Write(std::string(width, ' '));
  p.GotoXY(x, y);
}

// Blanks from the cursor through the column after the bar, so that nothing
// of the bar survives a value shorter than the field.
void CloseField(Platform& p, int x, int width) {
  int blanks = x + width - p.WhereX() + 1;
  if (blanks > 0) p.Write(std::string(blanks, ' '));
}

// One column to the left, but never out of the field.
void StepLeft(Platform& p, int x) {
  int column = p.WhereX() - 1;
  p.GotoXY(column < x ? x : column, p.WhereY());
}

const char* YesNo(uint8_t flag) { return flag != 0 ? "`%Yes." : "`%No."; }

int DigitValue(char c, int base) {
  int digit = -1;
  if (c >= '0' && c <= '9') digit = c - '0';
  else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
  else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
  return digit < base ? digit : -1;
}

// The text as a 32-bit number; false when it is none. *sixteen says
// whether the number fits the field's 16 bits: a decimal one within
// -32768..32767, a hexadecimal one of at most 16 significant bits.
bool ToInt32(std::string_view text, uint32_t* bits, bool* sixteen) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  if (i == text.size()) return false;
  // A hexadecimal number may use all 32 bits; a decimal one must fit a
  // signed 32-bit value.
  uint64_t limit = base == 16 ? 0xFFFFFFFFu : (negative ? 2147483648u : 2147483647u);
  uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    int digit = DigitValue(text[i], base);
    if (digit < 0) return false;
    magnitude = magnitude * base + digit;
    if (magnitude > limit) return false;
  }
  uint32_t value = static_cast<uint32_t>(magnitude);
  *bits = negative ? 0u - value : value;
  *sixteen = base == 16 ? magnitude <= 0xFFFF : magnitude <= (negative ? 32768u : 32767u);
  return true;
}

}  // namespace

void EditYesNo(Platform& p, uint8_t& flag, int x, int y, int width) {
  if (width < 4) width = 4;
  DrawBar(p, x, y, width);
  ColorWrite(p, YesNo(flag));
  p.GotoXY(x, y);
  int key = p.ReadKey();
  if (key == 'Y' || key == 'y') flag = 1;
  else if (key == 'N' || key == 'n') flag = 0;
  p.TextBackground(kBlack);
  p.GotoXY(x, y);
  ColorWrite(p, YesNo(flag));
  CloseField(p, x, width);
}

// The columns echoed since (x, y), the rows the entry wrapped onto counted.
int ColumnsShown(Platform& p, int x, int y) {
  return (p.WhereY() - y) * kScreenWidth + p.WhereX() - x;
}

void EditText(Platform& p, std::string& value, int x, int y, int width, bool keep_if_empty) {
  std::string entry = value;
  DrawBar(p, x, y, width);
  p.WriteGlyphs(value);
  bool left = false;  // Esc: the value stays as it was
  while (true) {
    int key = p.ReadKey();
    if (key == kNoCharacter) {
      // A function, cursor or Alt key: a path must not get the letter of
      // its scan code (Home typed "G").
      p.ReadKey();
      continue;
    }
    if (key == kEnter) break;
    if (key == kEscape) {
      left = true;
      break;
    }
    if (key == kBackspace) {
      StepLeft(p, x);
      p.Write(" ");
      StepLeft(p, x);
      if (!entry.empty()) entry.pop_back();
      continue;
    }
    if (key == kCtrlU) {
      // A long old value goes at once, not one Backspace a character.
      int shown = ColumnsShown(p, x, y);
      p.GotoXY(x, y);
      p.Write(std::string(shown > width ? shown : width, ' '));
      p.GotoXY(x, y);
      entry.clear();
      continue;
    }
    if (key < kFirstPrintable) continue;  // no other control byte reaches a value
    // Shown as its glyph, so that the cursor moves one column for each
    // character, as the entry grows by one.
    std::string typed(1, static_cast<char>(key));
    p.WriteGlyphs(typed);
    if (static_cast<int>(entry.size()) < kMaxEntryLength) entry += typed;
  }
  // The keep rule looks at the entry as typed: blanks alone are not empty.
  if (!left && (!entry.empty() || !keep_if_empty)) value = TrimTrailing(entry);
  p.TextBackground(kBlack);
  p.GotoXY(x, y);
  p.WriteGlyphs(value);
  CloseField(p, x, width);
}

std::optional<std::string> EditInteger(Platform& p, int16_t& value, int x, int y, int width) {
  DrawBar(p, x, y, width);
  std::string line;
  bool number = ReadInteger(p, value, &line);
  p.TextBackground(kBlack);
  p.GotoXY(x, y);
  ColorWrite(p, "`%");
  p.Write(std::to_string(value));
  CloseField(p, x, width);
  if (number || TrimTrailing(line).empty()) return std::nullopt;
  return line;
}

bool ReadInteger(Platform& p, int16_t& value, std::string* typed) {
  std::string line = p.ReadLine();
  if (typed) *typed = line;
  uint32_t bits = 0;
  bool sixteen = false;
  // One digit too many (99999) is a typo like any other: its low 16 bits
  // (-31073) would be saved as 1 and cut every player of the level.
  if (!ToInt32(line, &bits, &sixteen) || !sixteen) return false;
  value = static_cast<int16_t>(static_cast<uint16_t>(bits & 0xFFFF));
  return true;
}

}  // namespace warden
