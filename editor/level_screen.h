// The level limits screen: the seven maxima of one level at a time, the
// levels 1 to 12 stepped through with > and <, and D for the default table.
#ifndef STATWARDEN_EDITOR_LEVEL_SCREEN_H_
#define STATWARDEN_EDITOR_LEVEL_SCREEN_H_

#include "editor/entry_notes.h"
#include "settings/settings_record.h"

namespace warden {

class Platform;

void ShowLevelScreen(Platform& p, const SettingsRecord& settings, int level);

// Runs the screen, from level 1, until Q or q; edits the record in place.
// An entry that was no number is added to notes.
void LevelScreen(Platform& p, SettingsRecord& settings, EntryNotes& notes);

}  // namespace warden

#endif
