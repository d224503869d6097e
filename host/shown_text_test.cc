#include "host/shown_text.h"

#include <gtest/gtest.h>

namespace warden {
namespace {

TEST(ShownText, ControlBytesBecomeQuestionMarks) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"/srv/bbs/lord/", "/srv/bbs/lord/"}, {"/srv/\x1b]0;owned\x07/", "/srv/?]0;owned?/"},
      {std::string("a\0b", 3), "a?b"},      {"tab\there\x7f", "tab?here?"},
      {"C:\\LORD\\\x82", "C:\\LORD\\\x82"},  // a CP437 byte is a glyph, kept
  };
  for (const Case& c : cases) EXPECT_EQ(ShownText(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace warden
