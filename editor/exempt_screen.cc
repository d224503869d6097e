/*
 * Shows the exempt names and edits them one at a time. Each turn of the loop redraws the screen
 * from the record, so an edit shows at once and an unknown key merely redraws.
 */
#include "editor/exempt_screen.h"

#include <string>

#include "editor/banner.h"
#include "platform/platform.h"
#include "support/color_text.h"
#include "support/field_editors.h"

namespace warden {

namespace {

// Must match the row where StartScreen leaves the cursor: the names are drawn from there, but
// edited at fixed positions. Slot 9, labelled #10, is on row 14.
constexpr int kFirstNameRow = 5;
constexpr int kNameColumn = 29;
constexpr int kNameWidth = 20;

// Every prompt has 28 visible characters: "#10" takes the place of the
// blank and the digit of the others.
std::string Prompt(int slot) {  // slot 0-9
  std::string number = slot < 9 ? " #" + std::to_string(slot + 1) : "#10";
  return "    `2[`0" + std::to_string(slot) + "`2] `% Exempt Player " + number + ": `2";
}

}  // namespace

void ShowExemptScreen(Platform& p, const SettingsRecord& settings) {
  StartScreen(p);
  for (int slot = 0; slot < kExemptCount; ++slot) {
    ColorWrite(p, Prompt(slot));
    p.WriteGlyphs(settings.ExemptPlayer(slot));
    p.WriteLn();
  }
  p.WriteLn();
  p.WriteLn();
  ColorWrite(p, "    `2[`00`2-`09`2] Edit, `2[`0Q`2] to Quit: ");
}

void ExemptScreen(Platform& p, SettingsRecord& settings) {
  while (true) {
    ShowExemptScreen(p, settings);
    int key = p.ReadKey();
    if (key == 'Q' || key == 'q') return;
    if (key >= '0' && key <= '9') {
      int slot = key - '0';
      std::string name = settings.ExemptPlayer(slot);
      // Works on a copy, which the next line stores back.
      EditText(p, name, kNameColumn, kFirstNameRow + slot, kNameWidth, false);
      settings.SetExemptPlayer(slot, name);
    }
  }
}

}  // namespace warden
