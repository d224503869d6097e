// For the tests: the glyphs of the IBM PC character set, one row of the
// well-known 16x16 chart per line, written as the characters themselves
// so that they share nothing with the code's table of code points. Byte 0
// is shown as a blank and byte 255 is the no-break space.
#ifndef STATWARDEN_TESTS_CP437_CHART_H_
#define STATWARDEN_TESTS_CP437_CHART_H_

#include <array>
#include <string>

namespace warden {

inline const char* const kCp437ChartRows[16] = {
    " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼",       // 0x00
    "►◄↕‼¶§▬↨↑↓→←∟↔▲▼",       // 0x10
    " !\"#$%&'()*+,-./",      // 0x20
    "0123456789:;<=>?",       // 0x30
    "@ABCDEFGHIJKLMNO",       // 0x40
    "PQRSTUVWXYZ[\\]^_",      // 0x50
    "`abcdefghijklmno",       // 0x60
    "pqrstuvwxyz{|}~⌂",       // 0x70
    "ÇüéâäàåçêëèïîìÄÅ",       // 0x80
    "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ",       // 0x90
    "áíóúñÑªº¿⌐¬½¼¡«»",       // 0xA0
    "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",       // 0xB0
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧",       // 0xC0
    "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",       // 0xD0
    "αßΓπΣσµτΦΘΩδ∞φε∩",       // 0xE0
    "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0",  // 0xF0
};

// The UTF-8 text of each byte's glyph, split from the chart's rows.
inline std::array<std::string, 256> Cp437Chart() {
  std::array<std::string, 256> glyphs;
  int byte = 0;
  for (const char* row : kCp437ChartRows) {
    for (const char* c = row; *c; ++c) {
      // A character starts at every byte that is not a continuation byte.
      if ((static_cast<unsigned char>(*c) & 0xC0) != 0x80) ++byte;
      glyphs.at(byte - 1) += *c;
    }
  }
  return glyphs;
}

}  // namespace warden

#endif
