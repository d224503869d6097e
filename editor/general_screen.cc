#include "editor/general_screen.h"

#include <string>

#include "editor/banner.h"
#include "platform/platform.h"
#include "support/color_text.h"
#include "support/field_editors.h"

namespace warden {

namespace {

// What a field of the screen edits.
enum class Target { kGameDir, kLogPath, kCheckFlag, kNewsThreshold, kNewsLine };

// A row of the screen that a key edits. The field's editor opens on the
// row, right after the visible text of its prompt.
struct Field {
  char key;  // a letter is taken in both cases
  int y;
  const char* prompt;
  Target target;
  int index;  // the statistic of a check flag, the number of a news line
};

// The rows in the order they are drawn. The yes/no rows ask in an order of
// their own, not in the order of the flags in the record.
const Field kFields[] = {
    {'1', 5, "     `2[`01`2] `%What is your LORD Directory: `2", Target::kGameDir, 0},
    {'L', 6, "     `2[`0L`2] `%Path to LOG file (Blank for None): `2", Target::kLogPath, 0},
    {'2', 7, "     `2[`02`2] `%Do you want STATWARDEN to check Hit Points? ", Target::kCheckFlag,
     kHitPoints},
    {'3', 8, "     `2[`03`2] `%Do you want STATWARDEN to check    Defense? ", Target::kCheckFlag,
     kDefense},
    {'4', 9, "     `2[`04`2] `%Do you want STATWARDEN to check   Strength? ", Target::kCheckFlag,
     kStrength},
    {'5', 10, "     `2[`05`2] `%Do you want STATWARDEN to check      Charm? ", Target::kCheckFlag,
     kCharm},
    {'6', 11, "     `2[`06`2] `%Do you want STATWARDEN to check       Kids? ", Target::kCheckFlag,
     kKids},
    {'7', 12, "     `2[`07`2] `%Do you want STATWARDEN to check Forest Fights? ",
     Target::kCheckFlag, kForestFights},
    {'8', 13, "     `2[`08`2] `%Do you want STATWARDEN to check   User Fights? ",
     Target::kCheckFlag, kUserFights},
    {'9', 14, "     `2[`09`2] `%Min. # of Violation's For STATWARDEN To Write LOGNOW.TXT? `2",
     Target::kNewsThreshold, 0},
    {'A', 18, "     `2[`0A`2] ", Target::kNewsLine, 0},
    {'B', 19, "     `2[`0B`2] ", Target::kNewsLine, 1},
    {'C', 20, "     `2[`0C`2] ", Target::kNewsLine, 2},
};

// The news threshold as a line on standard error names it.
constexpr char kNewsThresholdField[] = "Min. # of Violation's For STATWARDEN To Write LOGNOW.TXT";

// The column right after the prompt's visible text.
int FieldColumn(const Field& f) { return static_cast<int>(StripColorCodes(f.prompt).size()) + 1; }

bool IsKey(int key, char wanted) {
  if (key == wanted) return true;
  return wanted >= 'A' && wanted <= 'Z' && key == wanted - 'A' + 'a';
}

void ShowValue(Platform& p, const SettingsRecord& settings, const Field& f) {
  switch (f.target) {
    case Target::kGameDir:
      p.WriteGlyphs(settings.GameDir());
      p.WriteLn();
      break;
    case Target::kLogPath:
      p.WriteGlyphs(settings.LogPath());
      p.WriteLn();
      break;
    case Target::kCheckFlag:
      ColorWriteLn(p,
                   settings.CheckFlag(static_cast<Statistic>(f.index)) != 0 ? "`2Yes." : "`2No.");
      break;
    case Target::kNewsThreshold:
      p.Write(std::to_string(settings.NewsThreshold()));
      p.WriteLn();
      break;
    case Target::kNewsLine:
      // The news line's own colour codes take effect here.
      ColorWriteLn(p, settings.NewsLine(f.index));
      break;
  }
}

// The two directories keep their old value when the edit leaves them
// empty; the log path and the news lines may be blanked.
void Edit(Platform& p, SettingsRecord& settings, const Field& f, EntryNotes& notes) {
  int x = FieldColumn(f);
  switch (f.target) {
    case Target::kGameDir: {
      std::string value = settings.GameDir();
      EditText(p, value, x, f.y, 30, true);
      settings.SetGameDir(value);
      break;
    }
    case Target::kLogPath: {
      std::string value = settings.LogPath();
      EditText(p, value, x, f.y, 30, false);
      settings.SetLogPath(value);
      break;
    }
    case Target::kCheckFlag:
      EditYesNo(p, settings.CheckFlag(static_cast<Statistic>(f.index)), x, f.y, 5);
      break;
    case Target::kNewsThreshold: {
      int16_t value = settings.NewsThreshold();
      if (auto refused = EditInteger(p, value, x, f.y, 5))
        notes.push_back(NotANumberNote(kNewsThresholdField, *refused, value));
      settings.SetNewsThreshold(value);
      break;
    }
    case Target::kNewsLine: {
      std::string value = settings.NewsLine(f.index);
      EditText(p, value, x, f.y, 70, false);
      settings.SetNewsLine(f.index, value);
      break;
    }
  }
}

}  // namespace

void ShowGeneralScreen(Platform& p, const SettingsRecord& settings) {
  StartScreen(p);
  for (const Field& f : kFields) {
    if (f.target == Target::kNewsLine && f.index == 0) {
      ColorWriteLn(p,
                   "        `2(`0-1 `%For Never`2,`0 0 `%For 1x Per Day`2, `%Read Docs For More "
                   "Info!`2)");
      p.WriteLn();
      ColorWriteLn(p, "     `%What do you want STATWARDEN to Write to the LOGNOW.TXT (3 Lines)");
    }
    ColorWrite(p, f.prompt);
    ShowValue(p, settings, f);
  }
  p.WriteLn();
  p.WriteLn();
  ColorWrite(p, "     `2[`01`2-`09`2,`0L`2,`0A`2-`0C`2] `2Edit, `2[`0Q`2] to Quit: ");
}

void GeneralScreen(Platform& p, SettingsRecord& settings, EntryNotes& notes) {
  while (true) {
    ShowGeneralScreen(p, settings);
    int key = p.ReadKey();
    if (key == 'Q' || key == 'q') return;
    for (const Field& f : kFields)
      if (IsKey(key, f.key)) Edit(p, settings, f, notes);
  }
}

}  // namespace warden
