/*
 * Builds the lines that tell the operator which values were not taken as they stood. Nothing is
 * printed here: the functions return text for the caller to gather and show. RaisedMaximaNotes
 * looks for values below 1, so it needs the edited record before NormaliseSettings raises them.
 */
#include "editor/entry_notes.h"

#include "host/cp437.h"

namespace warden {

namespace {

// Each field must start with "MAX ", as RaisedMaximaNotes drops its first four characters to name
// the statistic.
struct MaximumName {
  const char* field;  // as the level screen shows it, without its padding
  const char* one;    // one of what it counts
};

// By LimitColumn.
const MaximumName kMaximumNames[kLimitColumnCount] = {
    {"MAX Hit Points", "1 hit point"},
    {"MAX Kids", "1 kid"},
    {"MAX Charm", "1 charm"},
    {"MAX Defense", "1 defense"},
    {"MAX Strength", "1 strength"},
    {"MAX Forest Fights", "1 forest fight"},
    {"MAX User Fights", "1 user fight"},
};

Statistic StatisticOf(LimitColumn column) {
  for (int s = 0; s < kStatisticCount; ++s)
    if (ColumnOf(static_cast<Statistic>(s)) == column) return static_cast<Statistic>(s);
  // Reached only if no statistic maps to the column.
  return kHitPoints;
}

// What was typed, for a terminal: the keys' CP437 bytes as their glyphs,
// a control byte as "?".
std::string TypedText(std::string_view typed) {
  std::string shown;
  // Unsigned, because a signed char would make bytes from 128 up negative, and the test for
  // control bytes would show them as "?".
  for (unsigned char c : typed) {
    if (c < 32 || c == 127) shown += '?';
    else AppendGlyphUtf8(c, &shown);
  }
  return shown;
}

}  // namespace

std::string MaximumField(int level, LimitColumn column) {
  return "level " + std::to_string(level) + ", " + kMaximumNames[column].field;
}

std::string NotANumberNote(std::string_view field, std::string_view typed, int16_t kept) {
  return std::string(field) + ": \"" + TypedText(typed) +
         "\" typed, not a number from -32768 to 32767: kept " + std::to_string(kept);
}

EntryNotes RaisedMaximaNotes(const SettingsRecord& edited, const SettingsRecord& loaded) {
  EntryNotes notes;
  for (int level = 1; level <= kLevels; ++level) {
    for (int c = 0; c < kLimitColumnCount; ++c) {
      LimitColumn column = static_cast<LimitColumn>(c);
      int16_t value = edited.Limit(level, column);
      if (value >= 1) continue;
      // A value equal to the loaded one is put down to the file, even if it was typed again.
      std::string from = value == loaded.Limit(level, column) ? " in the settings file" : " typed";
      std::string cut = "every player of level " + std::to_string(level) + " will be cut to " +
                        kMaximumNames[column].one;
      // The checker lowers only what it checks.
      Statistic statistic = StatisticOf(column);
      // Only a flag of exactly 1 counts as checked. Otherwise "MAX Kids" gives "Kids is not
      // checked now; once it is, " before the cut.
      if (edited.CheckFlag(statistic) != 1)
        cut = std::string(kMaximumNames[column].field).substr(4) +
              " is not checked now; once it is, " + cut;
      notes.push_back(MaximumField(level, column) + ": " + std::to_string(value) + from +
                      ", saved as 1: " + cut);
    }
  }
  return notes;
}

}  // namespace warden
