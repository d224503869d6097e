/*
 * Passes output byte by byte to the screen model, as unsigned values so that CP437 bytes from 0x80
 * up stay positive.
 */
#include "console/screen_console.h"

namespace warden {

void ScreenConsole::Write(std::string_view bytes) {
  for (unsigned char c : bytes) screen_.Put(c);
}

void ScreenConsole::WriteGlyphs(std::string_view bytes) {
  for (unsigned char c : bytes) screen_.PutGlyph(c);
}

void ScreenConsole::WriteLn() { screen_.NewLine(); }

}  // namespace warden
