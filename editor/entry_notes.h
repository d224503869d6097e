// What the editor did not take as typed, told on standard error once the
// settings are saved (after the screen is given back): an entry of a
// number field that was no number and kept the old value, and a maximum
// below 1 that the save raised to 1, which cuts every player of its level
// to 1 on the next run. The stored rules stay; only the silence goes.
#ifndef STATWARDEN_EDITOR_ENTRY_NOTES_H_
#define STATWARDEN_EDITOR_ENTRY_NOTES_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings_record.h"

namespace warden {

// The lines of a session, in the order the entries were made.
using EntryNotes = std::vector<std::string>;

// The field of a maximum as the level screen names it: "level 3, MAX Hit
// Points".
std::string MaximumField(int level, LimitColumn column);

// `FIELD: "4OO" typed, not a number from -32768 to 32767: kept 400`; the
// typed CP437 text as UTF-8, control bytes as "?".
std::string NotANumberNote(std::string_view field, std::string_view typed, int16_t kept);

// One line for each maximum of edited below 1, which the save raises to 1:
// what was typed (or found in the file, when it is as loaded) and what the
// next run does with it.
EntryNotes RaisedMaximaNotes(const SettingsRecord& edited, const SettingsRecord& loaded);

}  // namespace warden

#endif
