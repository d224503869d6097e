#include "editor/general_screen.h"

#include <string>

#include "editor/banner.h"
#include "platform/platform.h"
#include "support/color_text.h"
#include "support/field_editors.h"

namespace warden {

namespace {

// The yes/no rows, 7 to 13. They ask in an order of their own, not in the
// order of the flags in the record.
struct FlagRow {
  const char* prompt;
  Statistic statistic;
};

const FlagRow kFlagRows[] = {
    {"     `2[`02`2] `%Do you want STATWARDEN to check Hit Points? ", kHitPoints},
    {"     `2[`03`2] `%Do you want STATWARDEN to check    Defense? ", kDefense},
    {"     `2[`04`2] `%Do you want STATWARDEN to check   Strength? ", kStrength},
    {"     `2[`05`2] `%Do you want STATWARDEN to check      Charm? ", kCharm},
    {"     `2[`06`2] `%Do you want STATWARDEN to check       Kids? ", kKids},
    {"     `2[`07`2] `%Do you want STATWARDEN to check Forest Fights? ", kForestFights},
    {"     `2[`08`2] `%Do you want STATWARDEN to check   User Fights? ", kUserFights},
};

enum class Editor { kText, kYesNo, kInteger };

// A key of the screen and the field it opens, right after the visible text
// of its row's prompt.
struct Field {
  char key;  // a letter is taken in both cases
  Editor editor;
  int offset;  // of the value in the record
  int x, y, width;
  bool keep_if_empty;
};

const Field kFields[] = {
    {'1', Editor::kText, kGameDirOffset, 39, 5, 30, true},
    {'L', Editor::kText, kLogPathOffset, 45, 6, 30, false},
    {'2', Editor::kYesNo, kCheckFlagsOffset + kHitPoints, 54, 7, 5, false},
    {'3', Editor::kYesNo, kCheckFlagsOffset + kDefense, 54, 8, 5, false},
    {'4', Editor::kYesNo, kCheckFlagsOffset + kStrength, 54, 9, 5, false},
    {'5', Editor::kYesNo, kCheckFlagsOffset + kCharm, 54, 10, 5, false},
    {'6', Editor::kYesNo, kCheckFlagsOffset + kKids, 54, 11, 5, false},
    {'7', Editor::kYesNo, kCheckFlagsOffset + kForestFights, 57, 12, 5, false},
    {'8', Editor::kYesNo, kCheckFlagsOffset + kUserFights, 57, 13, 5, false},
    {'9', Editor::kInteger, kNewsThresholdOffset, 68, 14, 5, false},
    {'A', Editor::kText, kNewsLinesOffset, 10, 18, 70, false},
    {'B', Editor::kText, kNewsLinesOffset + 256, 10, 19, 70, false},
    {'C', Editor::kText, kNewsLinesOffset + 512, 10, 20, 70, false},
};

bool IsKey(int key, char wanted) {
  if (key == wanted) return true;
  return wanted >= 'A' && wanted <= 'Z' && key == wanted - 'A' + 'a';
}

void Edit(Platform& p, SettingsRecord& settings, const Field& f) {
  switch (f.editor) {
    case Editor::kText: {
      std::string value = settings.String(f.offset);
      EditText(p, value, f.x, f.y, f.width, f.keep_if_empty);
      settings.SetString(f.offset, value);
      break;
    }
    case Editor::kYesNo:
      EditYesNo(p, settings.bytes[f.offset], f.x, f.y, f.width);
      break;
    case Editor::kInteger: {
      int16_t value = GetInt16(&settings.bytes[f.offset]);
      EditInteger(p, value, f.x, f.y, f.width);
      PutInt16(&settings.bytes[f.offset], value);
      break;
    }
  }
}

}  // namespace

void ShowGeneralScreen(Platform& p, const SettingsRecord& settings) {
  StartScreen(p);
  ColorWrite(p, "     `2[`01`2] `%What is your LORD Directory: `2");
  p.WriteGlyphs(settings.GameDir());
  p.WriteLn();
  ColorWrite(p, "     `2[`0L`2] `%Path to LOG file (Blank for None): `2");
  p.WriteGlyphs(settings.LogPath());
  p.WriteLn();
  for (const FlagRow& row : kFlagRows) {
    ColorWrite(p, row.prompt);
    ColorWriteLn(p, settings.CheckFlag(row.statistic) != 0 ? "`2Yes." : "`2No.");
  }
  ColorWrite(p, "     `2[`09`2] `%Min. # of Violation's For STATWARDEN To Write LOGNOW.TXT? `2");
  p.Write(std::to_string(settings.NewsThreshold()));
  p.WriteLn();
  ColorWriteLn(p,
               "        `2(`0-1 `%For Never`2,`0 0 `%For 1x Per Day`2, `%Read Docs For More "
               "Info!`2)");
  p.WriteLn();
  ColorWriteLn(p, "     `%What do you want STATWARDEN to Write to the LOGNOW.TXT (3 Lines)");
  const char* const kNewsPrompts[kNewsLineCount] = {
      "     `2[`0A`2] ", "     `2[`0B`2] ", "     `2[`0C`2] "};
  for (int i = 0; i < kNewsLineCount; ++i) {
    ColorWrite(p, kNewsPrompts[i]);
    // The news line's own colour codes take effect here.
    ColorWriteLn(p, settings.NewsLine(i));
  }
  p.WriteLn();
  p.WriteLn();
  ColorWrite(p, "     `2[`01`2-`09`2,`0L`2,`0A`2-`0C`2] `2Edit, `2[`0Q`2] to Quit: ");
}

void GeneralScreen(Platform& p, SettingsRecord& settings) {
  while (true) {
    ShowGeneralScreen(p, settings);
    int key = p.ReadKey();
    if (key == 'Q' || key == 'q') return;
    for (const Field& f : kFields)
      if (IsKey(key, f.key)) Edit(p, settings, f);
  }
}

}  // namespace warden
