// For the tests: STATWRD.DAT as the bytes we expect, built field by field
// at the offsets of the file layout, without the record code under test.
#ifndef STATWARDEN_TESTS_EXPECTED_RECORD_H_
#define STATWARDEN_TESTS_EXPECTED_RECORD_H_

#include <cstdio>
#include <string>

#include "tests/default_levels.h"

namespace warden {

struct Bytes {
  std::string data = std::string(4796, '\0');

  // A counted string: the length byte and the characters; what lies after
  // them stays.
  void Str(int offset, const std::string& text) {
    data[offset] = static_cast<char>(text.size());
    data.replace(offset + 1, text.size(), text);
  }
  void Byte(int offset, int value) { data[offset] = static_cast<char>(value); }
  void Word(int offset, int value) {
    data[offset] = static_cast<char>(value & 0xFF);
    data[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
  }
  // Maximum column c (0 hit points, 1 kids, 2 charm, 3 defense, 4 strength,
  // 5 forest fights, 6 user fights) of level 1-12.
  void Max(int level, int column, int value) { Word(4622 + 14 * (level - 1) + 2 * column, value); }
};

inline void DefaultMaxima(Bytes& b) {
  for (int level = 1; level <= 12; ++level)
    for (int c = 0; c < 7; ++c) b.Max(level, c, kExpectedDefaults[level - 1][c]);
}

// The file the editor makes where there was none, its program in dir.
inline Bytes NewFile(const std::string& dir) {
  Bytes b;
  b.Str(0, "C:\\LORD\\");  // GameDir
  b.Str(512, dir);          // ProgramDir
  b.Byte(768, 1);           // CheckHitPoints
  b.Word(776, -1);          // NewsThreshold
  b.Str(778, std::string(32, ' ') + "`2-`0=`2-`0=`2-`0=`2- ");
  b.Str(1034, "`%Police working for `0STATWARDEN `%were seen in town making arrests!");
  DefaultMaxima(b);
  return b;
}

// Where two byte strings first differ, or "" when they are equal.
inline std::string FirstDifference(const std::string& got, const std::string& want) {
  char text[128];
  if (got.size() != want.size()) {
    snprintf(text, sizeof text, "size %zu, expected %zu", got.size(), want.size());
    return text;
  }
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i] == want[i]) continue;
    snprintf(text, sizeof text, "offset %zu: 0x%02X, expected 0x%02X", i,
             static_cast<unsigned char>(got[i]), static_cast<unsigned char>(want[i]));
    return text;
  }
  return "";
}

}  // namespace warden

#endif
