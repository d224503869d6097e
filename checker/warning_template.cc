/*
 * Turns an open template into lines for the mail and words the note about characters that could
 * not be carried over. Reading takes three passes: collect the raw lines, test them all, then
 * convert them in place. Nothing is converted until the last line has passed, so an early return
 * hands back the bytes untouched.
 */
#include "checker/warning_template.h"

#include <cstdio>

#include "host/cp437.h"

namespace warden {

namespace {

constexpr size_t kLongestLine = 255;  // ReadLine's cut
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr size_t kNamedAtMost = 5;  // characters named in the note

}  // namespace

WarningTemplate ReadWarningTemplate(Files& files, DosFile& f) {
  WarningTemplate text;
  while (!files.EndOfText(f)) text.lines.push_back(files.ReadLine(f));
  bool beyond_ascii = false;
  for (const std::string& line : text.lines) {
    bool line_beyond = false;
    // A line of 255 bytes may have been cut inside a character.
    if (!IsUtf8(line, line.size() == kLongestLine, &line_beyond)) return text;
    beyond_ascii = beyond_ascii || line_beyond;
  }
  if (!beyond_ascii) return text;
  text.utf8 = true;
  if (!text.lines.empty() && text.lines[0].rfind(kByteOrderMark, 0) == 0) text.lines[0].erase(0, 3);
  for (size_t i = 0; i < text.lines.size(); ++i) {
    text.lines[i] = Utf8ToCp437(text.lines[i], &text.lacking);
    text.lacking_lines.resize(text.lacking.size(), static_cast<long>(i + 1));
  }
  return text;
}

std::string LackingCharactersNote(const std::string& path, const WarningTemplate& text) {
  if (text.lacking.empty()) return {};
  std::string named;
  size_t count = text.lacking.size();
  for (size_t i = 0; i < count && i < kNamedAtMost; ++i) {
    if (i > 0) named += ", ";
    char32_t code = text.lacking[i];
    char number[16];
    snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(code));
    // A C1 control is named by its number alone: a terminal could act on it.
    if (code >= 0xA0) {
      named += '"';
      AppendUtf8(code, &named);
      named += "\" ";
    }
    named += "(" + std::string(number) + ", line " + std::to_string(text.lacking_lines[i]) + ")";
  }
  // Seven lacking characters give five names and "and 2 more".
  if (count > kNamedAtMost) named += " and " + std::to_string(count - kNamedAtMost) + " more";
  return path + " is read as UTF-8 and mailed in CP437: " + named +
         (count == 1 ? " has" : " have") + " no CP437 form and " + (count == 1 ? "is" : "are") +
         " mailed as \"?\"";
}

}  // namespace warden
