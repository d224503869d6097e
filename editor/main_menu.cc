/*
 * Draws the main menu and hands control to the screen chosen by key. MainMenu passes the one
 * settings record to whichever screen runs, and draws the menu again when that screen returns. Q
 * only returns to the caller: nothing is written to the settings file here.
 */
#include "editor/main_menu.h"

#include "editor/banner.h"
#include "editor/exempt_screen.h"
#include "editor/general_screen.h"
#include "editor/level_screen.h"
#include "platform/platform.h"
#include "support/color_text.h"

namespace warden {

void ShowMainMenu(Platform& p) {
  StartScreen(p);
  ColorWriteLn(p, "                   `2[`01`2] `%General Config");
  ColorWriteLn(p, "                   `2[`02`2] `%Level Setup");
  ColorWriteLn(p, "                   `2[`03`2] `%Exempt Setup");
  ColorWriteLn(p, "                   `2[`0Q`2] `%Quit.");
  p.WriteLn();
  ColorWrite(p, "    `2[`01`2,`02,`03`2] `2Edit, `2[`0Q`2] to quit: ");
}

void MainMenu(Platform& p, SettingsRecord& settings, EntryNotes& notes) {
  while (true) {
    ShowMainMenu(p);
    switch (p.ReadKey()) {
      case '1': GeneralScreen(p, settings, notes); break;
      case '2': LevelScreen(p, settings, notes); break;
      case '3': ExemptScreen(p, settings); break;
      case 'Q': case 'q': return;
      default: break;
    }
  }
}

}  // namespace warden
