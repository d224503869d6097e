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
    " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼",
    "►◄↕‼¶§▬↨↑↓→←∟↔▲▼",
    " !\"#$%&'()*+,-./",
    "0123456789:;<=>?",
    "@ABCDEFGHIJKLMNO",
    "PQRSTUVWXYZ[\\]^_",
    "`abcdefghijklmno",
    "pqrstuvwxyz{|}~⌂",
    "ÇüéâäàåçêëèïîìÄÅ",
    "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ",
    "áíóúñÑªº¿⌐¬½¼¡«»",
    "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧",
    "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",
    "αßΓπΣσµτΦΘΩδ∞φε∩",
    "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0",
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
