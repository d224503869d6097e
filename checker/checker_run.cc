#include "checker/checker_run.h"

#include "checker/daily_news.h"
#include "checker/run_state.h"
#include "checker/table_text.h"
#include "checker/violation_log.h"
#include "checker/warning_mail.h"
#include "checker/write_forecast.h"
#include "platform/platform.h"
#include "settings/settings_file.h"
#include "support/color_text.h"
#include "support/locks.h"
#include "support/version.h"

namespace warden {

namespace {

// The start of a table row: record number, name and level.
void WriteRowPrefix(CheckerRun& run) {
  Platform& p = run.p;
  p.Write(" ");
  p.Write(kVertical);
  p.Write("PN#: " + PadNumber(run.player_index, 3));
  p.Write(kVertical);
  p.Write("NAME: ");
  // The name is the game's data: every byte of it is shown as its glyph.
  p.WriteGlyphs(PadText(StripColorCodes(run.player.Name()), 20));
  p.Write(kVertical);
  p.Write("LEVEL: " + PadNumber(run.player.Level(), 2));
}

void WriteMarkRow(CheckerRun& run, const char* mark, LogEntryKind kind) {
  run.p.TextColor(8);
  WriteRowPrefix(run);
  run.p.Write(kVertical);
  run.p.Write(mark);
  run.p.Write(kVertical);
  run.p.WriteLn();
  WriteLogEntry(run, kind);
  run.p.TextColor(7);
}

// The exempt entries as they are compared: upper case, trailing blanks
// gone, one slot each. An entry that is blank then names nobody: ten empty
// slots must not exempt every player whose second name is empty. Made once
// a run, so a record costs no copies of them.
void PrepareExempt(CheckerRun& run) {
  run.exempt.clear();
  for (int i = 0; i < kExemptCount; ++i)
    run.exempt.push_back(UpperCase(TrimTrailing(run.settings.ExemptPlayer(i))));
  run.any_exempt = false;
  for (const std::string& entry : run.exempt) run.any_exempt |= !entry.empty();
}

void CheckRecord(CheckerRun& run) {
  Platform& p = run.p;
  const PlayerRecord& player = run.player;
  // The name "X" (a deleted player), read in place.
  bool deleted = player.bytes[kNameOffset] == 1 && player.bytes[kNameOffset + 1] == 'X';
  bool eligible = !(deleted || player.OnNow());
  if (player.OnNow()) WriteMarkRow(run, "   -*-       ON_NOW      -*- ", {LogEntryKind::kOnNow});
  if (run.any_exempt) {
    std::string second = UpperCase(player.SecondName());
    std::string name = UpperCase(StripColorCodes(player.Name()));
    for (const std::string& wanted : run.exempt) {
      if (wanted.empty() || (second != wanted && name != wanted)) continue;
      WriteMarkRow(run, "  -*-       EXEMPT      -*-  ", {LogEntryKind::kExempt});
      eligible = false;
    }
  }
  if (!eligible) return;
  int level = run.LimitLevel();
  for (int s = 0; s < kStatisticCount; ++s) {
    Statistic statistic = static_cast<Statistic>(s);
    if (run.settings.CheckFlag(statistic) != 1) continue;
    int16_t value = run.player.Get(statistic);
    int16_t maximum = run.settings.Limit(level, ColumnOf(statistic));
    if (value <= maximum) continue;
    WriteRowPrefix(run);
    p.Write(kVertical);
    p.Write(StatisticLabel(statistic));
    p.Write(PadNumber(value, 5));
    p.Write(kVertical);
    p.Write("ALLOWED: " + PadNumber(maximum, 5));
    p.Write(kVertical);
    p.WriteLn();
    run.previous_value[statistic] = value;
    run.player.Set(statistic, maximum);
    ++run.lowered[statistic];
    ++run.violation_count;
    if (run.dry_run) {
      ForecastWarning(run);
      continue;
    }
    WarnPlayer(run, statistic);
    WriteLogEntry(run, {LogEntryKind::kLowered, statistic});
    p.files.Seek(run.player_file, run.player_index);
    p.files.WriteRecord(run.player_file, run.player.bytes.data());
  }
}

// What to do about a player file that is not in the game directory.
constexpr const char* kPlayerFileHint =
    "set the game directory (the one that holds PLAYER.DAT) with ward-cfg, key 1 of its "
    "general settings";

void OpenPlayerFile(CheckerRun& run) {
  Platform& p = run.p;
  std::string lock_name = run.settings.GameDir() + "player.dat";
  // A dry run reads the file without its lock, so the game never waits.
  // A write the real run would fail at before it comes here (the
  // settings' lock, the log) is what the dry run must end with too.
  if (run.dry_run) {
    if (StopsBeforeThePlayerFile(run) && !p.files.FilePresent(lock_name))
      ReportForecast(run, TemplateForecast::kSends);
    RequireFile(p, lock_name, kPlayerFileHint);
  } else {
    LockFile(p, lock_name, true, kPlayerFileHint);
  }
  if (Untested(p.files, [&] {
        p.files.OpenRecords(run.player_file, run.settings.GameDir() + "PLAYER.DAT",
                            kPlayerRecordSize, !run.dry_run);
      }) == 0)
    return;
  p.Write("  The File: ");
  p.WriteGlyphs(lock_name);
  p.WriteLn(" could not be found.");
  p.WriteLn("  Please correct this then try again!!");
  p.ReportFailure("the player file and the game directory must be writable by you");
  if (run.dry_run && StopsBeforeThePlayerFile(run)) ReportForecast(run, TemplateForecast::kSends);
  if (!run.dry_run) UnlockFile(p, lock_name);
  p.Stop();
}

void DrawHeading(Platform& p) {
  ColorWriteLn(p, "`8" + TopFrame());
  ColorWriteLn(p,
               "`8\xB3 `%PLAYER #`8\xB3`%             PLAYERS NAME `8\xB3`%  LEVEL  `8\xB3"
               "`% BEFORE       `8\xB3`% AFTER        `8 \xB3");
  ColorWriteLn(p, "`8" + BottomFrame());
  p.TextColor(7);
}

void DrawTotal(CheckerRun& run) {
  Platform& p = run.p;
  ColorWriteLn(p, "`8" + TopFrame());
  ColorWrite(p, "`8\xB3 `%Total Violations: `0");
  p.Write(PadNumber(run.violation_count, 3));
  ColorWriteLn(p, std::string(55, ' ') + "`8\xB3");
  ColorWriteLn(p, "`8" + BottomFrame());
  p.TextColor(7);
}

void Run(CheckerRun& run) {
  Platform& p = run.p;
  if (run.dry_run) {
    p.TextColor(14);
    p.WriteLn("DRY RUN: nothing is changed. The table below shows what a run would do.");
  }
  p.TextColor(10);
  p.Write("STATWARDEN ");
  p.TextColor(8);
  p.Write(std::string(kVersion) + " [01/13/96]  ");
  p.TextColor(7);
  run.violation_count = 0;
  InitProgramDir(p, run.settings);
  LoadSettings(p, run.settings, !run.dry_run);
  PrepareExempt(run);
  p.WriteLn();
  if (run.dry_run) ForecastStart(run);
  if (run.Logging()) WriteLogHeader(run);
  OpenPlayerFile(run);
  DrawHeading(p);

  long records = p.files.RecordCount(run.player_file);
  for (run.player_index = 0; run.player_index < records; ++run.player_index) {
    p.files.Seek(run.player_file, run.player_index);
    p.files.ReadRecord(run.player_file, run.player.bytes.data());
    CheckRecord(run);
  }

  DrawTotal(run);
  if (run.Logging()) WriteLogTotal(run);
  if (run.dry_run) ForecastEnd(run);
  else PostDailyNews(run);
  p.WriteLn();
  p.files.Close(run.player_file);
  if (run.dry_run) {
    ReportForecast(run, ReportWarningTemplate(run));
    return;
  }
  UnlockFile(p, run.settings.GameDir() + "PLAYER.DAT");
  SaveSettings(p, run.settings);
}

}  // namespace

int RunChecker(Platform& p, bool dry_run) {
  CheckerRun run(p);
  run.dry_run = dry_run;
  return p.Run("statwrd", [&] { Run(run); });
}

}  // namespace warden
