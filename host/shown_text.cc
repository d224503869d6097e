#include "host/shown_text.h"

namespace warden {

std::string ShownAsGlyphs(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) c = '?';
  }
  return shown;
}

namespace {

// The length of the valid UTF-8 sequence at text[at] (whose first byte is
// 0x80 or above) and its code point; 0 when it is not one. The second byte
// of E0, ED, F0 and F4 is narrowed so that no overlong form, surrogate or
// code point above U+10FFFF passes.
size_t SequenceAt(std::string_view text, size_t at, unsigned* code_point) {
  unsigned char lead = static_cast<unsigned char>(text[at]);
  size_t length;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  unsigned value = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    unsigned char next = static_cast<unsigned char>(text[at + i]);
    if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return 0;
    value = value << 6 | (next & 0x3F);
  }
  *code_point = value;
  return length;
}

}  // namespace

std::string ShownOnTerminal(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    unsigned char byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      shown += byte < 32 || byte == 127 ? '?' : static_cast<char>(byte);
      ++at;
      continue;
    }
    unsigned code_point = 0;
    size_t length = SequenceAt(text, at, &code_point);
    if (length == 0) {
      shown += '?';  // this byte; the next is looked at afresh
      ++at;
    } else {
      if (code_point <= 0x9F) shown += '?';
      else shown.append(text.substr(at, length));
      at += length;
    }
  }
  return shown;
}

}  // namespace warden
