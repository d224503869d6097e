/*
 * Checks which key codes ReadKey gives for the bytes a terminal sends, with no real terminal.
 * Decode puts the bursts of a case into a BurstSource, reads it through a fresh KeyDecoder until
 * kEnd and returns the codes as one list, which the tests compare whole. A function, cursor or Alt
 * key takes two calls, first 0 and then its number, so Up shows as 0, 72. Pauses are simulated by
 * what Read returns, so no test has to sleep.
 */
#include "console/key_decoder.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace warden {
namespace {

// Bytes as a terminal sends them: each burst arrives at once, and between
// two bursts lies a pause longer than any wait of the decoder.
class BurstSource : public ByteSource {
 public:
  explicit BurstSource(std::vector<std::string> bursts) : bursts_(std::move(bursts)) {}

 protected:
  // With the bursts ESC and x, the first read gives 27; a second one with a timeout gives
  // kTimedOut, and the third gives 'x'. With a negative timeout the pause is waited out, so the
  // second read gives 'x' at once.
  int Read(int timeout_ms) override {
    while (burst_ < bursts_.size() && next_ == bursts_[burst_].size()) {
      // The last burst stays current, so every later read gives kEnd again, also one with a
      // timeout.
      if (burst_ + 1 == bursts_.size()) return kEnd;
      ++burst_;
      next_ = 0;
      if (timeout_ms >= 0) return kTimedOut;  // the pause outlasts the wait
    }
    // True only when there are no bursts at all, since burst_ stops at the last one; the next line
    // would then index an empty vector.
    if (burst_ == bursts_.size()) return kEnd;
    return static_cast<unsigned char>(bursts_[burst_][next_++]);
  }

 private:
  std::vector<std::string> bursts_;
  size_t burst_ = 0, next_ = 0;
};

std::vector<int> Decode(std::vector<std::string> bursts) {
  BurstSource source(std::move(bursts));
  KeyDecoder decoder(source);
  std::vector<int> codes;
  for (int code; (code = decoder.ReadKey()) != ByteSource::kEnd;) {
    codes.push_back(code);
    // A decoder that keeps giving codes and never kEnd is cut off after 101 of them, so the
    // comparison fails instead of the loop running on.
    if (codes.size() > 100) break;
  }
  return codes;
}

// Makes a sequence readable in a failure message, with a space after each byte: "\033[1;5A"
// becomes ESC [ 1 ; 5 A, and a DEL byte becomes \x7F.
std::string Printable(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == 0x1B) {
      out += "ESC ";
    } else if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02X ", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
      out += ' ';
    }
  }
  return out;
}

// The codes expected for each key name, in the order ReadKey gives them. Modifiers of function and
// cursor keys are not kept: Up with Ctrl, sent as "\033[1;5A", must give the same 0, 72 as plain
// Up.
const std::map<std::string, std::vector<int>> kKeyCodes = {
    {"F1", {0, 59}},  {"F2", {0, 60}},  {"F3", {0, 61}},  {"F4", {0, 62}},
    {"F5", {0, 63}},  {"F6", {0, 64}},  {"F7", {0, 65}},  {"F8", {0, 66}},
    {"F9", {0, 67}},  {"F10", {0, 68}}, {"F11", {0, 133}}, {"F12", {0, 134}},
    {"Up", {0, 72}},  {"Down", {0, 80}}, {"Left", {0, 75}}, {"Right", {0, 77}},
    {"Home", {0, 71}}, {"End", {0, 79}}, {"PgUp", {0, 73}}, {"PgDn", {0, 81}},
    {"Ins", {0, 82}}, {"Del", {0, 83}}, {"Alt-X", {0, 45}}, {"Alt-Q", {0, 16}},
    {"Alt-M", {0, 50}}, {"Backspace", {8}}, {"Shift-Tab", {0, 15}},
};

// The decoder is given only a byte source, never the terminal's name, so equal bytes must mean the
// same key in every row. The terminal field serves the failure message alone.
struct Sent {
  const char* terminal;
  const char* key;
  const char* bytes;
};

// What each terminal sends (its terminfo entry, and the forms it uses in
// the other cursor-key mode and with modifiers).
const Sent kSent[] = {
    {"xterm", "F1", "\033OP"}, {"xterm", "F2", "\033OQ"}, {"xterm", "F3", "\033OR"},
    {"xterm", "F4", "\033OS"}, {"xterm", "F5", "\033[15~"}, {"xterm", "F6", "\033[17~"},
    {"xterm", "F7", "\033[18~"}, {"xterm", "F8", "\033[19~"}, {"xterm", "F9", "\033[20~"},
    {"xterm", "F10", "\033[21~"}, {"xterm", "F11", "\033[23~"}, {"xterm", "F12", "\033[24~"},
    {"xterm", "Up", "\033[A"}, {"xterm", "Down", "\033[B"}, {"xterm", "Right", "\033[C"},
    {"xterm", "Left", "\033[D"}, {"xterm", "Up", "\033OA"}, {"xterm", "Down", "\033OB"},
    {"xterm", "Right", "\033OC"}, {"xterm", "Left", "\033OD"},
    {"xterm", "Home", "\033[H"}, {"xterm", "End", "\033[F"},
    {"xterm", "Home", "\033OH"}, {"xterm", "End", "\033OF"},
    {"xterm", "PgUp", "\033[5~"}, {"xterm", "PgDn", "\033[6~"},
    {"xterm", "Ins", "\033[2~"}, {"xterm", "Del", "\033[3~"},
    {"xterm", "Up", "\033[1;5A"}, {"xterm", "F1", "\033[1;2P"},
    {"xterm", "F5", "\033[15;5~"}, {"xterm", "Home", "\033[1;3H"},
    {"xterm", "F12", "\033[24;6~"}, {"xterm", "Shift-Tab", "\033[Z"},
    {"xterm", "Alt-X", "\033x"}, {"xterm", "Alt-Q", "\033q"}, {"xterm", "Alt-M", "\033M"},
    {"xterm", "Backspace", "\x7f"}, {"xterm", "Backspace", "\b"},

    {"tmux-256color", "F1", "\033OP"}, {"tmux-256color", "F2", "\033OQ"},
    {"tmux-256color", "F3", "\033OR"}, {"tmux-256color", "F4", "\033OS"},
    {"tmux-256color", "F5", "\033[15~"}, {"tmux-256color", "F6", "\033[17~"},
    {"tmux-256color", "F7", "\033[18~"}, {"tmux-256color", "F8", "\033[19~"},
    {"tmux-256color", "F9", "\033[20~"}, {"tmux-256color", "F10", "\033[21~"},
    {"tmux-256color", "F11", "\033[23~"}, {"tmux-256color", "F12", "\033[24~"},
    {"tmux-256color", "Up", "\033OA"}, {"tmux-256color", "Down", "\033OB"},
    {"tmux-256color", "Right", "\033OC"}, {"tmux-256color", "Left", "\033OD"},
    {"tmux-256color", "Up", "\033[A"}, {"tmux-256color", "Left", "\033[D"},
    {"tmux-256color", "Home", "\033[1~"}, {"tmux-256color", "End", "\033[4~"},
    {"tmux-256color", "PgUp", "\033[5~"}, {"tmux-256color", "PgDn", "\033[6~"},
    {"tmux-256color", "Ins", "\033[2~"}, {"tmux-256color", "Del", "\033[3~"},
    {"tmux-256color", "F4", "\033[1;5S"}, {"tmux-256color", "Alt-X", "\033x"},
    {"tmux-256color", "Backspace", "\x7f"},

    {"screen", "F1", "\033OP"}, {"screen", "F4", "\033OS"}, {"screen", "F5", "\033[15~"},
    {"screen", "F10", "\033[21~"}, {"screen", "F11", "\033[23~"}, {"screen", "F12", "\033[24~"},
    {"screen", "Up", "\033OA"}, {"screen", "Down", "\033OB"}, {"screen", "Right", "\033[C"},
    {"screen", "Left", "\033[D"}, {"screen", "Home", "\033[1~"}, {"screen", "End", "\033[4~"},
    {"screen", "PgUp", "\033[5~"}, {"screen", "PgDn", "\033[6~"},
    {"screen", "Ins", "\033[2~"}, {"screen", "Del", "\033[3~"},
    {"screen", "Alt-X", "\033x"}, {"screen", "Backspace", "\x7f"},

    {"linux", "F1", "\033[[A"}, {"linux", "F2", "\033[[B"}, {"linux", "F3", "\033[[C"},
    {"linux", "F4", "\033[[D"}, {"linux", "F5", "\033[[E"}, {"linux", "F6", "\033[17~"},
    {"linux", "F7", "\033[18~"}, {"linux", "F8", "\033[19~"}, {"linux", "F9", "\033[20~"},
    {"linux", "F10", "\033[21~"}, {"linux", "F11", "\033[23~"}, {"linux", "F12", "\033[24~"},
    {"linux", "Up", "\033[A"}, {"linux", "Down", "\033[B"}, {"linux", "Right", "\033[C"},
    {"linux", "Left", "\033[D"}, {"linux", "Up", "\033OA"},
    {"linux", "Home", "\033[1~"}, {"linux", "End", "\033[4~"},
    {"linux", "PgUp", "\033[5~"}, {"linux", "PgDn", "\033[6~"},
    {"linux", "Ins", "\033[2~"}, {"linux", "Del", "\033[3~"},
    {"linux", "Alt-X", "\033x"}, {"linux", "Backspace", "\x7f"},

    {"rxvt", "F1", "\033[11~"}, {"rxvt", "F2", "\033[12~"}, {"rxvt", "F3", "\033[13~"},
    {"rxvt", "F4", "\033[14~"}, {"rxvt", "F5", "\033[15~"}, {"rxvt", "F6", "\033[17~"},
    {"rxvt", "F7", "\033[18~"}, {"rxvt", "F8", "\033[19~"}, {"rxvt", "F9", "\033[20~"},
    {"rxvt", "F10", "\033[21~"}, {"rxvt", "F11", "\033[23~"}, {"rxvt", "F12", "\033[24~"},
    {"rxvt", "Up", "\033[A"}, {"rxvt", "Down", "\033[B"}, {"rxvt", "Right", "\033[C"},
    {"rxvt", "Left", "\033[D"}, {"rxvt", "Up", "\033OA"},
    {"rxvt", "Up", "\033[a"}, {"rxvt", "Left", "\033Od"},  // with Shift, with Ctrl
    {"rxvt", "Home", "\033[7~"}, {"rxvt", "End", "\033[8~"},
    {"rxvt", "PgUp", "\033[5~"}, {"rxvt", "PgDn", "\033[6~"},
    {"rxvt", "Ins", "\033[2~"}, {"rxvt", "Del", "\033[3~"},
    {"rxvt", "F1", "\033[11^"}, {"rxvt", "F11", "\033[23$"}, {"rxvt", "F11", "\033[23@"},
    {"rxvt", "Home", "\033[7^"}, {"rxvt", "Alt-X", "\033x"}, {"rxvt", "Backspace", "\x7f"},
};

TEST(KeyDecoderTest, WhatEachTerminalSends) {
  for (const Sent& sent : kSent) {
    SCOPED_TRACE(std::string(sent.terminal) + " " + sent.key + ": " + Printable(sent.bytes));
    // ASSERT leaves the test at a key name missing from kKeyCodes, before at() would throw for it.
    ASSERT_TRUE(kKeyCodes.count(sent.key));
    // Alone, and followed at once by a typed letter that must stay a letter.
    EXPECT_EQ(Decode({sent.bytes}), kKeyCodes.at(sent.key));
    // For F5 the single burst "\033[15~a" must give 0, 63, 'a'. No pause follows the sequence, so
    // the decoder has to find its end from the bytes themselves.
    std::vector<int> then_a = kKeyCodes.at(sent.key);
    then_a.push_back('a');
    EXPECT_EQ(Decode({std::string(sent.bytes) + "a"}), then_a);
  }
}

struct Case {
  const char* what;
  std::vector<std::string> bursts;
  std::vector<int> codes;
};

// The pause tells Esc from Alt: ESC and x in two bursts give 27, 'x', in one burst 0, 45. Where
// the next byte makes no Alt key, Esc counts as a key and that byte is decoded afresh, so
// "\033\033[A" is Esc and then Up.
TEST(KeyDecoderTest, EscapeAloneAndWithKeys) {
  // An octal escape takes at most three digits, so "\0331" is ESC followed by the digit 1.
  const Case kCases[] = {
      {"a lone Esc, a letter later", {"\033", "x"}, {27, 'x'}},
      {"Esc and a letter at once is Alt", {"\033x"}, {0, 45}},
      {"Esc and a digit at once is Alt", {"\0331", "\0330"}, {0, 120, 0, 129}},
      {"Esc at the end of the input", {"\033"}, {27}},
      {"Esc twice", {"\033\033"}, {27, 27}},
      {"Esc twice, apart", {"\033", "\033"}, {27, 27}},
      {"Esc then Enter", {"\033\r"}, {27, 13}},
      {"Esc then an arrow", {"\033\033[A"}, {27, 0, 72}},
      {"Esc then a lone [", {"\033[", "x"}, {27, '[', 'x'}},
      {"Esc then a lone O is Alt-O", {"\033O", "x"}, {0, 24, 'x'}},
      {"two keys in one burst", {"\033[A\033OB"}, {0, 72, 0, 80}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Decode(c.bursts), c.codes);
  }
}

// The z marks where dropping must stop: giving up too early would let the rest of the sequence
// through as typed keys, going on too long would swallow the z. A control byte that breaks a
// sequence off still counts, so "\033[1\003" gives 3.
TEST(KeyDecoderTest, UnknownSequencesAreDroppedWhole) {
  const Case kCases[] = {
      {"an unknown ~ number", {"\033[99~z"}, {'z'}},
      {"a terminal's answer to a query", {"\033[?1;2cz"}, {'z'}},
      {"a mouse report", {"\033[<0;10;5Mz"}, {'z'}},
      {"bracketed paste marks", {"\033[200~ab\033[201~"}, {'a', 'b'}},
      {"keypad 5", {"\033[Ez", "\033[1;5E"}, {'z'}},
      {"an intermediate byte", {"\033[1 qz"}, {'z'}},
      {"linux console, not F1-F5", {"\033[[Zz"}, {'z'}},
      {"SS3 with no key", {"\033Ozz"}, {'z'}},
      {"a sequence broken off by a control byte", {"\033[1\003"}, {3}},
      {"a sequence broken off by the next one", {"\033[1\033[A"}, {0, 72}},
      {"a sequence cut short", {"\033[1;5", "z"}, {'z'}},
      {"an overlong sequence", {std::string("\033[") + std::string(80, '1') + "~z"}, {'z'}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Decode(c.bursts), c.codes);
  }
}

// Input is UTF-8 and the codes are CP437 bytes, so C3 A9 gives the single code 130. A damaged
// character gives no code, but the letter that breaks it off is still read. The smiley is CP437
// glyph 1, which as a key code would be Ctrl-A.
TEST(KeyDecoderTest, CharactersAndControlBytes) {
  // Literals such as "\x80" "a" are split because a hex escape takes in every hex digit that
  // follows, and a is one.
  const Case kCases[] = {
      {"letters and digits", {"aZ09 ~"}, {'a', 'Z', '0', '9', ' ', '~'}},
      {"control bytes are keys", {"\003\r\t\023\001\032\n"}, {3, 13, 9, 19, 1, 26, 10}},
      {"e acute is CP437 130", {"\xc3\xa9"}, {130}},
      {"a box line is CP437 205", {"\xe2\x95\x90"}, {205}},
      {"pound sign is CP437 156", {"\xc2\xa3"}, {156}},
      {"a character CP437 lacks is ignored", {"\xe2\x82\xac", "a"}, {'a'}},
      {"four-byte UTF-8 is ignored", {"\xf0\x9f\x98\x80" "a"}, {'a'}},
      {"a stray continuation byte", {"\x80" "a"}, {'a'}},
      {"no UTF-8 at all", {"\xff" "a"}, {'a'}},
      {"a character cut short", {"\xc3" "a"}, {'a'}},
      {"an overlong form of A", {"\xc1\x81" "a"}, {'a'}},
      {"a smiley face is no control byte", {"\xe2\x98\xba" "a"}, {'a'}},
      {"keypad in application mode", {"\033OM\033Op\033Oy\033Ok"}, {13, '0', '9', '+'}},
      {"8-bit CSI and SS3", {"\x9b" "A\x8fP"}, {0, 72, 0, 59}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Decode(c.bursts), c.codes);
  }
}

// A wait broken off by a signal that ends the program reaches the caller,
// also from the middle of a sequence.
class InterruptingSource : public ByteSource {
 public:
  explicit InterruptingSource(std::string before) : before_(std::move(before)) {}

 protected:
  // The timeout is ignored and kTimedOut never given, so once the bytes run out only the
  // interruption can end a started sequence.
  int Read(int) override {
    if (next_ < before_.size()) return static_cast<unsigned char>(before_[next_++]);
    return kInterrupted;
  }

 private:
  std::string before_;
  size_t next_ = 0;
};

// The prefixes leave the decoder waiting at different points, such as after ESC, inside a CSI
// sequence or within a UTF-8 character. The interruption must win over the key read so far: ESC
// must not come out as 27 here.
TEST(KeyDecoderTest, AnInterruptedWaitIsReported) {
  for (std::string before : {"", "\033", "\033[", "\033[1", "\033O", "\xc3"}) {
    SCOPED_TRACE(Printable(before));
    InterruptingSource source(before);
    KeyDecoder decoder(source);
    EXPECT_EQ(decoder.ReadKey(), ByteSource::kInterrupted);
  }
}

}  // namespace
}  // namespace warden
