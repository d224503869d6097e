// The PC character set. Every byte of a file or of the screen is a CP437
// glyph; terminals get it as UTF-8 from this fixed table, whatever the locale.
#ifndef STATWARDEN_HOST_CP437_H_
#define STATWARDEN_HOST_CP437_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace warden {

// Unicode code point of a CP437 byte (0 is shown as a blank).
char32_t Cp437ToUnicode(uint8_t byte);

// Appends the UTF-8 form of a code point to out.
void AppendUtf8(char32_t code, std::string* out);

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

// Whether text is well-formed UTF-8: no overlong form, no surrogate, no
// code point past U+10FFFF. *beyond_ascii tells whether it holds a
// character past ASCII. With cut, a sequence that the end of the text cuts
// short is no fault (a line cut at its 255th byte).
bool IsUtf8(std::string_view text, bool cut, bool* beyond_ascii);

// Well-formed UTF-8 (IsUtf8) as CP437: ASCII as it is, every other
// character its CP437 byte, or "?" when CP437 has none, that character
// then appended to *lacking. A sequence cut short at the end is dropped.
std::string Utf8ToCp437(std::string_view text, std::u32string* lacking);

}  // namespace warden

#endif
