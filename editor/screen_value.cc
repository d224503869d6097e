#include "editor/screen_value.h"

#include <string>

#include "platform/platform.h"
#include "platform/screen.h"
#include "support/color_text.h"

namespace warden {

namespace {

// Glyphs up to the end of the cursor's row.
void ShowToRowEnd(Platform& p, std::string_view glyphs) {
  size_t room = static_cast<size_t>(kScreenWidth - p.WhereX() + 1);
  if (glyphs.size() > room) glyphs = glyphs.substr(0, room);
  if (!glyphs.empty()) p.WriteGlyphs(glyphs);
}

// A value that fills its row to the last column has moved the cursor to
// the start of the next row already: a line end would leave a row empty.
void EndRow(Platform& p, int row) {
  if (p.WhereY() == row) p.WriteLn();
}

}  // namespace

void ShowValueLn(Platform& p, std::string_view value) {
  int row = p.WhereY();
  ShowToRowEnd(p, value);
  EndRow(p, row);
}

void ShowColourValueLn(Platform& p, std::string_view text) {
  int row = p.WhereY();
  // Codes after the cut still set the colour, as they would have.
  std::string glyphs;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '`') {
      glyphs += text[i];
      continue;
    }
    // A back-quote that begins no code vanishes; what follows it is text.
    int colour = i + 1 < text.size() ? SelectorColour(text[i + 1]) : -1;
    if (colour < 0) continue;
    if (p.WhereY() == row) ShowToRowEnd(p, glyphs);
    glyphs.clear();
    p.TextColor(colour);
    ++i;
  }
  if (p.WhereY() == row) ShowToRowEnd(p, glyphs);
  EndRow(p, row);
}

}  // namespace warden
