#include "editor/editor_run.h"

#include "editor/editor_settings.h"
#include "editor/entry_notes.h"
#include "editor/main_menu.h"
#include "console/pc_colours.h"
#include "platform/platform.h"
#include "settings/settings_file.h"

namespace warden {

int RunEditor(Platform& p) {
  SettingsRecord settings;
  return p.Run("ward-cfg", [&] {
    InitProgramDir(p, settings);
    p.TextBackground(kBlack);
    p.ClrScr();
    LoadOrCreateSettings(p, settings);
    const SettingsRecord loaded = settings;
    EntryNotes notes;
    MainMenu(p, settings, notes);
    // The cursor stands after the menu's prompt.
    p.WriteLn();
    // Before the save raises them.
    EntryNotes raised = RaisedMaximaNotes(settings, loaded);
    SaveEditedSettings(p, settings);
    // Told only once saved: Ctrl-C keeps nothing of the session.
    for (const std::string& note : notes) p.ErrorLine(note);
    for (const std::string& note : raised) p.ErrorLine(note);
    SayWhatTheCheckerWillMiss(p, settings);
    p.TextColor(kLightGray);
  });
}

}  // namespace warden
