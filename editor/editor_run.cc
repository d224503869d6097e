/*
 * Runs the whole session inside Platform::Run, whose result is the exit code: load, menu, save,
 * then warnings.
 */
#include "editor/editor_run.h"

#include "editor/editor_settings.h"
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
    MainMenu(p, settings);
    // The cursor stands after the menu's prompt.
    p.WriteLn();
    SaveEditedSettings(p, settings);
    // Needs the tidied record: PLAYER.DAT is appended directly to the game directory.
    SayWhatTheCheckerWillMiss(p, settings);
    p.TextColor(kLightGray);
  });
}

}  // namespace warden
