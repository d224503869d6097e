// The PC character set. Every byte of a file or of the screen is a CP437
// glyph; terminals get it as UTF-8 from this fixed table, whatever the locale.
#ifndef STATWARDEN_PLATFORM_CP437_H_
#define STATWARDEN_PLATFORM_CP437_H_

#include <cstddef>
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

// The length of the valid UTF-8 sequence at text[i] (and its code), or 0
// when none starts there: a stray continuation byte, an overlong form, a
// surrogate, a code past U+10FFFF or a sequence cut short.
size_t DecodeUtf8(std::string_view text, size_t i, char32_t* code);

// A text typed on a UTF-8 terminal as CP437: each character its byte, one
// CP437 lacks left out. A text that is no valid UTF-8 is taken byte for
// byte.
std::string Utf8ToCp437(std::string_view text);

}  // namespace warden

#endif
