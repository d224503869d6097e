#include "host/cp437.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/cp437_chart.h"

namespace warden {
namespace {

// The code point of one UTF-8 character.
char32_t Decode(const std::string& utf8) {
  unsigned char lead = static_cast<unsigned char>(utf8[0]);
  if (lead < 0x80) return lead;
  int extra = lead >= 0xE0 ? 2 : 1;
  char32_t code = lead & (extra == 2 ? 0x0F : 0x1F);
  for (int i = 1; i <= extra; ++i) code = code << 6 | (static_cast<unsigned char>(utf8[i]) & 0x3F);
  return code;
}

TEST(Cp437, EveryByteShowsTheGlyphOfTheChart) {
  std::array<std::string, 256> chart = Cp437Chart();
  for (int b = 0; b < 256; ++b) {
    uint8_t byte = static_cast<uint8_t>(b);
    ASSERT_FALSE(chart[b].empty()) << "the chart has fewer than 256 characters";
    EXPECT_EQ(Cp437ToUnicode(byte), Decode(chart[b])) << "byte " << b;
    std::string one;
    AppendGlyphUtf8(byte, &one);
    EXPECT_EQ(one, chart[b]) << "byte " << b;
    EXPECT_EQ(Cp437ToUtf8(std::string(1, static_cast<char>(byte))), chart[b]) << "byte " << b;
  }
}

TEST(Cp437, AWholeTextIsEachByteInTurn) {
  std::array<std::string, 256> chart = Cp437Chart();
  std::string all, want;
  for (int b = 255; b >= 0; --b) {
    all += static_cast<char>(b);
    want += chart[b];
  }
  EXPECT_EQ(Cp437ToUtf8(all), want);
}

// A character typed on a UTF-8 terminal comes back as its byte: every
// printable ASCII character and every glyph above 127.
TEST(Cp437, TypedGlyphsGiveTheirBytes) {
  std::array<std::string, 256> chart = Cp437Chart();
  for (int b = 32; b < 256; ++b) {
    if (b == 127) continue;  // the house is not a key
    EXPECT_EQ(UnicodeToCp437(Decode(chart[b])), b) << chart[b];
  }
  EXPECT_EQ(UnicodeToCp437(U'€'), -1);
  EXPECT_EQ(UnicodeToCp437(U'ð'), -1);
}

// Well-formed UTF-8 only: the shortest form, no surrogate, nothing past
// U+10FFFF; a sequence cut by the end only where the caller cut the text.
TEST(Utf8, WellFormedTextAndItsCp437) {
  struct Case {
    std::string text;
    bool cut;
    bool utf8, beyond_ascii;
    std::string cp437;
    std::u32string lacking;
  } cases[] = {
      {"plain\t", false, true, false, "plain\t", U""},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", false, true, true, "caf\x82 ? ?",
       U"\u20AC\U0001F600"},
      {"\xE2\x96\x91\xC2\xA0", false, true, true, "\xB0\xFF", U""},
      {"\x82", false, false, false, "", U""},              // a lone continuation byte
      {"\xC0\xAF", false, false, false, "", U""},          // overlong "/"
      {"\xE0\x80\xAF", false, false, false, "", U""},      // overlong, three bytes
      {"\xED\xA0\x80", false, false, false, "", U""},      // a surrogate
      {"\xF4\x90\x80\x80", false, false, false, "", U""},  // past U+10FFFF
      {"\xC3(", false, false, false, "", U""},             // no continuation
      {"ab\xE2\x82", false, false, false, "", U""},        // cut short
      {"ab\xE2\x82", true, true, false, "ab", U""},        // cut by the caller: dropped
      {"\xC3\xA9\xE2", true, true, true, "\x82", U""},
  };
  for (const Case& c : cases) {
    bool beyond = true;
    EXPECT_EQ(IsUtf8(c.text, c.cut, &beyond), c.utf8) << c.text;
    if (!c.utf8) continue;
    EXPECT_EQ(beyond, c.beyond_ascii) << c.text;
    std::u32string lacking;
    EXPECT_EQ(Utf8ToCp437(c.text, &lacking), c.cp437) << c.text;
    EXPECT_EQ(lacking, c.lacking) << c.text;
  }
}

}  // namespace
}  // namespace warden
