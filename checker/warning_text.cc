/*
 * Compiles warning text into a list of pieces once, then fills in a player's numbers by walking
 * that list. Literal text is gathered in one string that the pieces refer to by offset, while each
 * level or statistic macro is a piece of its own. Unknown or cut-off macros stay as literal text,
 * so no input is rejected.
 */
#include "checker/warning_text.h"

#include <charconv>

#include "support/version.h"

namespace warden {

namespace {

// The statistic of a macro letter (either case), or -1.
int MacroStatistic(char letter) {
  switch (letter) {
    case 'H':
    case 'h': return kHitPoints;
    case 'D':
    case 'd': return kDefense;
    case 'S':
    case 's': return kStrength;
    case 'C':
    case 'c': return kCharm;
    case 'K':
    case 'k': return kKids;
    case 'F':
    case 'f': return kForestFights;
    case 'U':
    case 'u': return kUserFights;
    default: return -1;
  }
}

void AppendNumber(int value, std::string* out) {
  // Eight characters hold every int16_t value, the longest being "-32768" with six; wider values
  // would need a larger buffer.
  char digits[8];
  char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out->append(digits, end);
}

}  // namespace

void WarningText::AddPlainText(std::string_view text) {
  if (text.empty()) return;
  // A text piece at the back ends where plain_ ends, so adjoining text only moves its end: "a"
  // then "b" is one piece, 0 to 2.
  if (pieces_.empty() || pieces_.back().kind != Piece::kText)
    pieces_.push_back({Piece::kText, 0, static_cast<uint32_t>(plain_.size()),
                       static_cast<uint32_t>(plain_.size())});
  plain_.append(text);
  pieces_.back().end = static_cast<uint32_t>(plain_.size());
}

void WarningText::AddPiece(Piece::Kind kind, int statistic) {
  pieces_.push_back({kind, static_cast<uint8_t>(statistic), 0, 0});
}

void WarningText::AddMacroText(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '|' || i + 1 == text.size()) {
      AddPlainText(text.substr(i++, 1));
      continue;
    }
    char macro = text[i + 1];
    if (macro == 'V' || macro == 'v') {
      AddPlainText(kVersion);
      i += 2;
    } else if (macro == 'L' || macro == 'l') {
      AddPiece(Piece::kLevel, 0);
      i += 2;
    } else if (macro == 'O' || macro == 'o' || macro == 'C' || macro == 'c') {
      if (i + 2 == text.size()) {  // "|O" at the end of the line stays
        AddPlainText(text.substr(i, 2));
        i += 2;
        continue;
      }
      int statistic = MacroStatistic(text[i + 2]);
      // "|OX" stays whole, and a bar in third place is used up with it: "|O|L" comes out
      // unchanged, with no level.
      if (statistic < 0) AddPlainText(text.substr(i, 3));
      else AddPiece(macro == 'O' || macro == 'o' ? Piece::kPrevious : Piece::kCurrent, statistic);
      i += 3;
    } else {
      // In "||L" the first bar is literal and "|L" still gives the level.
      AddPlainText("|");  // the next character is read again on its own
      ++i;
    }
  }
}

void WarningText::ExpandInto(const WarningValues& values, std::string* out) const {
  for (const Piece& piece : pieces_) {
    switch (piece.kind) {
      case Piece::kText: out->append(plain_, piece.begin, piece.end - piece.begin); break;
      case Piece::kLevel: AppendNumber(values.level, out); break;
      case Piece::kPrevious: AppendNumber(values.previous[piece.statistic], out); break;
      case Piece::kCurrent: AppendNumber(values.current[piece.statistic], out); break;
    }
  }
}

void WarningText::Clear() {
  plain_.clear();
  pieces_.clear();
  // The Add methods leave this flag alone, so adding text does not set it again.
  any = false;
}

std::string ExpandWarningText(std::string_view text, const WarningValues& values) {
  WarningText compiled;
  compiled.AddMacroText(text);
  std::string out;
  compiled.ExpandInto(values, &out);
  return out;
}

}  // namespace warden
