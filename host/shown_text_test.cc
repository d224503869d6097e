#include "host/shown_text.h"

#include <gtest/gtest.h>

namespace warden {
namespace {

// The CP437 console and the log: control bytes only; every byte from 128
// up is a glyph.
TEST(ShownAsGlyphs, ControlBytesBecomeQuestionMarks) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"/srv/bbs/lord/", "/srv/bbs/lord/"}, {"/srv/\x1b]0;owned\x07/", "/srv/?]0;owned?/"},
      {std::string("a\0b", 3), "a?b"},      {"tab\there\x7f", "tab?here?"},
      {"C:\\LORD\\\x82", "C:\\LORD\\\x82"},  // a CP437 byte is a glyph, kept
      {"\x9b\xc2\x9b", "\x9b\xc2\x9b"},      // glyphs there, not controls
  };
  for (const Case& c : cases) EXPECT_EQ(ShownAsGlyphs(c.in), c.out) << c.in;
}

// Standard error and --help, read as UTF-8 by a terminal.
TEST(ShownOnTerminal, WhatIsNotAPrintableCharacterBecomesAQuestionMark) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"/srv/bbs/lord/", "/srv/bbs/lord/"},
      {"/srv/\x1b]0;owned\x07/", "/srv/?]0;owned?/"},
      {std::string("a\0b\x7f", 4), "a?b?"},
      // Printable characters of two, three and four bytes stay.
      {"/srv/caf\xc3\xa9/\xe2\x98\xba/\xf0\x9f\x8e\xb2",
       "/srv/caf\xc3\xa9/\xe2\x98\xba/\xf0\x9f\x8e\xb2"},
      {"\xc2\xa0\xc2\xbf", "\xc2\xa0\xc2\xbf"},  // U+00A0 and U+00BF: past the C1 controls
      // The C1 controls, CSI among them: one "?" each.
      {"a\xc2\x9b"
       "31mb",
       "a?31mb"},
      {"\xc2\x80\xc2\x9f", "??"},
      // Bytes of no valid sequence: one "?" each. A raw CSI, a CP437 glyph.
      {"a\x9b"
       "31mb",
       "a?31mb"},
      {"C:\\LORD\\\x82\x80\x9f", "C:\\LORD\\???"},
      {"\xc0\xaf", "??"},             // an overlong "/"
      {"\xe0\x80\xaf", "???"},        // another
      {"\xed\xa0\x80", "???"},        // a surrogate
      {"\xf4\x90\x80\x80", "????"},   // above U+10FFFF
      {"\xf5\x80", "??"},             // no lead byte
      {"\xe2\x98", "??"},             // cut short at the end
      {"\xe2\x98x", "??x"},           // and before another character
      {"\xc3\xc3\xa9", "?\xc3\xa9"},  // a lead byte, then a whole sequence
      {"\xff\xfe", "??"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShownOnTerminal(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace warden
