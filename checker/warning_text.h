// The text of a warning with its macros: "|V" the version, "|L" the
// player's level, "|O?" and "|C?" a statistic's value before its latest
// lowering and now ('?' is the statistic's letter: H D S C K F U, either
// case). A WarningText is the text made once with its macros' places
// kept, so that each warning only fills in the player's values.
#ifndef STATWARDEN_CHECKER_WARNING_TEXT_H_
#define STATWARDEN_CHECKER_WARNING_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings_record.h"

namespace warden {

// What the macros of a template line can name: the player's level, and
// each statistic's value now and before its latest lowering in the run,
// indexed by Statistic.
struct WarningValues {
  int16_t level = 0;
  int16_t current[kStatisticCount] = {};
  int16_t previous[kStatisticCount] = {};
};

class WarningText {
 public:
  // Appends text that holds macros (a template line after its selector).
  void AddMacroText(std::string_view text);
  // Appends text as it stands (the line break between two lines).
  void AddPlainText(std::string_view text);
  // Appends the text with the player's values to out.
  void ExpandInto(const WarningValues& values, std::string* out) const;
  void Clear();

  bool any = false;  // a text at all (a warning of no lines writes nothing)

 private:
  struct Piece {
    enum Kind : uint8_t { kText, kLevel, kPrevious, kCurrent } kind;
    uint8_t statistic;
    uint32_t begin, end;  // kText: the bytes of plain_
  };
  void AddPiece(Piece::Kind kind, int statistic);

  std::string plain_;
  std::vector<Piece> pieces_;
};

// A template line's text with "|V", "|L", "|O?" and "|C?" filled in.
std::string ExpandWarningText(std::string_view text, const WarningValues& values);

}  // namespace warden

#endif
