// The general settings screen: the game directory, the log path, the seven
// check flags, the news threshold and the three news lines.
#ifndef STATWARDEN_EDITOR_GENERAL_SCREEN_H_
#define STATWARDEN_EDITOR_GENERAL_SCREEN_H_

#include "editor/entry_notes.h"
#include "settings/settings_record.h"

namespace warden {

class Platform;

void ShowGeneralScreen(Platform& p, const SettingsRecord& settings);

// Runs the screen until Q or q; edits the record in place. An entry of
// the news threshold that was no number is added to notes.
void GeneralScreen(Platform& p, SettingsRecord& settings, EntryNotes& notes);

}  // namespace warden

#endif
