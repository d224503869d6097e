// The PC character set. Every byte of a file or of the screen is a CP437
// glyph; terminals get it as UTF-8 from this fixed table, whatever the locale.
#ifndef STATWARDEN_PLATFORM_CP437_H_
#define STATWARDEN_PLATFORM_CP437_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace warden {

// Unicode code point of a CP437 byte (0 is shown as a blank).
char32_t Cp437ToUnicode(uint8_t byte);

// Appends the UTF-8 form of the glyph of byte to out.
void AppendGlyphUtf8(uint8_t byte, std::string* out);

// UTF-8 of a whole CP437 text, every byte as its glyph.
std::string Cp437ToUtf8(std::string_view text);

// The CP437 byte of a Unicode character, or -1 when CP437 has none.
int UnicodeToCp437(char32_t code);

}  // namespace warden

#endif
