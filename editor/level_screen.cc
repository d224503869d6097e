/*
 * Draws and runs the editor for the seven maxima of one level. LevelScreen loops over drawing,
 * reading one key and acting on it, so a change shows when the next turn draws the screen from the
 * record. The kLimitRows table ties a key to its prompt, record column and value position, and
 * both drawing and editing use it.
 */
#include "editor/level_screen.h"

#include <algorithm>
#include <string>

#include "editor/banner.h"
#include "editor/entry_notes.h"
#include "platform/platform.h"
#include "support/color_text.h"
#include "support/field_editors.h"

namespace warden {

namespace {

// Rows 7 to 13, edited with the keys 1 to 7. The value starts right after
// the prompt's visible text.
struct LimitRow {
  const char* prompt;
  LimitColumn column;
  int x;
};

// Colour codes take no column: the text up to the Hit Points value is 25 characters wide, so x is
// 26. The index is the key minus 1 and also the offset from row 7.
const LimitRow kLimitRows[] = {
    {"    `2[`01`2] `% MAX Hit Points: `2", kMaxHitPoints, 26},
    {"    `2[`02`2] `% MAX   Strength: `2", kMaxStrength, 26},
    {"    `2[`03`2] `% MAX    Defense: `2", kMaxDefense, 26},
    {"    `2[`04`2] `% MAX      Charm: `2", kMaxCharm, 26},
    {"    `2[`05`2] `% MAX       Kids: `2", kMaxKids, 26},
    {"    `2[`06`2] `% MAX Forest Fights: `2", kMaxForestFights, 29},
    {"    `2[`07`2] `% MAX   User Fights: `2", kMaxUserFights, 29},
};
constexpr int kFirstLimitRow = 7;
constexpr int kLimitWidth = 5;

}  // namespace

void ShowLevelScreen(Platform& p, const SettingsRecord& settings, int level) {
  StartScreen(p);
  ColorWrite(p, "              `2EDITING LEVEL: `0");
  p.Write(std::to_string(level));
  p.WriteLn();
  p.WriteLn();
  for (const LimitRow& row : kLimitRows) {
    ColorWrite(p, row.prompt);
    p.Write(std::to_string(settings.Limit(level, row.column)));
    p.WriteLn();
  }
  p.WriteLn();
  ColorWriteLn(p, "    `2[`0D`2]  `%SET ALL TO DEFAULT SETTINGS");
  p.WriteLn();
  ColorWrite(p,
             "    `2[`0>`2] = Next Level, `2[`0<`2] = Previous Level,`2[`01`2-`07`2] `2Edit, "
             "`2[`0Q`2] to Quit: ");
}

void LevelScreen(Platform& p, SettingsRecord& settings, EntryNotes& notes) {
  int level = 1;
  while (true) {
    ShowLevelScreen(p, settings, level);
    int key = p.ReadKey();
    if (key == '>' || key == '.') {
      ++level;
    } else if (key == '<' || key == ',') {
      // Level 1 gives 0 here for a moment; the clamp below restores 1 before a limit is looked up.
      --level;
    } else if (key >= '1' && key <= '7') {
      int i = key - '1';
      const LimitRow& row = kLimitRows[i];
      int16_t value = settings.Limit(level, row.column);
      // A refused entry comes back as its text and leaves value at the old maximum, which SetLimit
      // then stores again.
      if (auto refused = EditInteger(p, value, row.x, kFirstLimitRow + i, kLimitWidth))
        notes.push_back(NotANumberNote(MaximumField(level, row.column), *refused, value));
      settings.SetLimit(level, row.column, value);
    } else if (key == 'D' || key == 'd') {
      SetDefaultLevelLimits(settings);
    }
    // The levels stop at either end; they do not wrap.
    level = std::clamp(level, 1, kLevels);
    if (key == 'Q' || key == 'q') return;
  }
}

}  // namespace warden
