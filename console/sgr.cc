/*
 * Turns a pair of DOS colours into one terminal escape, each mapped through AnsiColour.
 */
#include "console/sgr.h"

namespace warden {

int AnsiColour(int dos_colour) {
  static const int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsi[dos_colour & 7];
}

std::string SgrSequence(int fg, int bg, bool bright_codes) {
  std::string sgr = "\x1b[0";
  bool bright = (fg & 8) != 0;
  if (bright && !bright_codes) sgr += ";1";
  // Colour 12 on 1 gives 0;91;44 with bright codes and 0;1;31;44 without.
  int base = bright && bright_codes ? 90 : 30;
  sgr += ";" + std::to_string(base + AnsiColour(fg));
  sgr += ";" + std::to_string(40 + AnsiColour(bg));
  sgr += "m";
  return sgr;
}

bool TermHasBrightColours(std::string_view term) {
  // A name not listed here counts as bright.
  return !(term.empty() || term == "linux" || term == "screen" ||
           term == "dumb" || term == "vt100" || term == "vt220" ||
           term == "ansi" || term == "cons25");
}

}  // namespace warden
