// Reference models that the targets hold the code to. Each is written
// straight from the rules of the format it models and shares no code with
// the programs, so that a mistake has to be made twice to go unseen.
#ifndef STATWARDEN_FUZZ_MODELS_H_
#define STATWARDEN_FUZZ_MODELS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace warden::fuzz {

// The lines a DOS text reader gives for a file's bytes: the file ends at
// its first Ctrl-Z, a line at a CR (an LF right after that CR is skipped)
// or at an LF, and only the first 255 characters of a line count.
inline std::vector<std::string> DosTextLines(std::string_view file) {
  std::vector<std::string> lines;
  size_t z = file.find('\x1A');
  if (z != std::string_view::npos) file = file.substr(0, z);
  size_t pos = 0;
  while (pos < file.size()) {
    size_t stop = file.find_first_of("\r\n", pos);
    size_t end = stop == std::string_view::npos ? file.size() : stop;
    lines.emplace_back(file.substr(pos, std::min<size_t>(end - pos, 255)));
    pos = end;
    if (stop != std::string_view::npos) {
      ++pos;
      if (file[stop] == '\r' && pos < file.size() && file[pos] == '\n') ++pos;
    }
  }
  return lines;
}

// What the warning macros of one mail line can refer to. Statistics are
// indexed by their macro letter's place in "HDSCKFU".
struct MacroValues {
  int16_t level = 0;
  int16_t current[7] = {};
  int16_t previous[7] = {};
};

constexpr char kMacroLetters[] = "HDSCKFU";

inline int MacroIndex(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  for (int i = 0; i < 7; ++i)
    if (kMacroLetters[i] == c) return i;
  return -1;
}

// A template line's text with its macros filled in: "|V" the version,
// "|L" the level, "|O?" and "|C?" a previous or current value; "|O" or
// "|C" before anything else is kept with that character; any other "|" is
// kept alone and the character after it is read afresh.
inline std::string ExpandModel(std::string_view text, const MacroValues& v) {
  std::string out;
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  while (!text.empty()) {
    if (text[0] != '|' || text.size() == 1) {
      out += text[0];
      text.remove_prefix(1);
      continue;
    }
    char m = upper(text[1]);
    if (m == 'V') {
      out += "v1.5";
      text.remove_prefix(2);
    } else if (m == 'L') {
      out += std::to_string(v.level);
      text.remove_prefix(2);
    } else if (m == 'O' || m == 'C') {
      if (text.size() == 2) {
        out += text;
        text = {};
      } else {
        int stat = MacroIndex(text[2]);
        if (stat < 0) out += text.substr(0, 3);
        else out += std::to_string(m == 'O' ? v.previous[stat] : v.current[stat]);
        text.remove_prefix(3);
      }
    } else {
      out += '|';
      text.remove_prefix(1);
    }
  }
  return out;
}

}  // namespace warden::fuzz

#endif
