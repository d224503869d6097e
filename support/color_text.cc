/*
 * Splits text at its back-quote codes to drive the console's colour, and supplies the helpers for
 * case, padding and trimming. ColorWrite sends the plain stretches to the Platform and sets
 * colours between them, while StripColorCodes drops the codes without needing a console.
 */
#include "support/color_text.h"

#include "platform/platform.h"

namespace warden {

// Digits 1-9 stand for themselves, 0 continues the row as 10 and the symbols follow as 11-15;
// colour 0 has no selector.
int SelectorColour(char selector) {
  if (selector >= '1' && selector <= '9') return selector - '0';
  switch (selector) {
    case '0': return 10;
    case '!': return 11;
    case '@': return 12;
    case '#': return 13;
    case '$': return 14;
    case '%': return 15;
    default: return -1;
  }
}

void ColorWrite(Platform& p, std::string_view text) {
  while (true) {
    size_t quote = text.find('`');
    if (quote == std::string_view::npos) break;
    if (quote > 0) p.Write(text.substr(0, quote));
    text.remove_prefix(quote + 1);
    // A back-quote that begins no code vanishes; what follows it is text.
    if (!text.empty()) {
      int colour = SelectorColour(text[0]);
      if (colour >= 0) {
        p.TextColor(colour);
        // Only a real selector is consumed. In "``2x" the second back-quote stays in the text, so
        // the next pass finds it and takes the 2 as its colour.
        text.remove_prefix(1);
      }
    }
  }
  if (!text.empty()) p.Write(text);
}

void ColorWriteLn(Platform& p, std::string_view text) {
  ColorWrite(p, text);
  p.WriteLn();
}

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

std::string TwoDigits(uint16_t value) {
  std::string digits = std::to_string(value);
  return digits.size() == 1 ? "0" + digits : digits;
}

std::string StripColorCodes(std::string_view text) {
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '`') {
      ++i;  // the code's second character goes too, whatever it is
      continue;
    }
    plain.push_back(text[i]);
  }
  return plain;
}

std::string TrimTrailing(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return std::string(text.substr(0, end));
}

std::string PadText(std::string_view text, int columns) {
  std::string padded;
  // Subtracting only when the text is shorter keeps the unsigned difference from wrapping.
  if (static_cast<int>(text.size()) < columns) padded.assign(columns - text.size(), ' ');
  padded += text;
  return padded;
}

std::string PadNumber(long value, int columns) { return PadText(std::to_string(value), columns); }

}  // namespace warden
