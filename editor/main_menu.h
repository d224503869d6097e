// The editor's main menu: the three editing screens and the way out.
#ifndef STATWARDEN_EDITOR_MAIN_MENU_H_
#define STATWARDEN_EDITOR_MAIN_MENU_H_

#include "editor/entry_notes.h"
#include "settings/settings_record.h"

namespace warden {

class Platform;

// Clears the screen and draws the menu; the cursor waits after its prompt.
void ShowMainMenu(Platform& p);

// Runs the menu until Q or q. Every key, known or not, redraws it.
// Entries of number fields that were no number go into notes.
void MainMenu(Platform& p, SettingsRecord& settings, EntryNotes& notes);

}  // namespace warden

#endif
