#include "checker/checker_run.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "checker/daily_news.h"
#include "checker/run_state.h"
#include "checker/table_text.h"
#include "checker/violation_log.h"
#include "checker/warning_mail.h"
#include "checker/write_forecast.h"
#include "platform/platform.h"
#include "platform/shown_text.h"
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

// A statistic over its maximum that this record's checks will lower.
struct Lowering {
  Statistic statistic;
  int16_t value;
  int16_t maximum;
};

// Every lowering of the current record, in check order. Each check reads
// its own field only, so the list is what the checks one after the other
// find.
std::vector<Lowering> PlanLowerings(const CheckerRun& run) {
  std::vector<Lowering> plan;
  int level = run.LimitLevel();
  for (int s = 0; s < kStatisticCount; ++s) {
    Statistic statistic = static_cast<Statistic>(s);
    if (run.settings.CheckFlag(statistic) != 1) continue;
    int16_t value = run.player.Get(statistic);
    int16_t maximum = run.settings.Limit(level, ColumnOf(statistic));
    if (value > maximum) plan.push_back({statistic, value, maximum});
  }
  return plan;
}

// The name "X" (a deleted player), read in place.
bool Deleted(const PlayerRecord& player) {
  return player.bytes[kNameOffset] == 1 && player.bytes[kNameOffset + 1] == 'X';
}

// How many exempt entries name the player; each writes its own row.
int ExemptMatches(const CheckerRun& run, const PlayerRecord& player) {
  if (!run.any_exempt) return 0;
  std::string second = UpperCase(player.SecondName());
  std::string name = UpperCase(StripColorCodes(player.Name()));
  int matches = 0;
  for (const std::string& wanted : run.exempt)
    if (!wanted.empty() && (second == wanted || name == wanted)) ++matches;
  return matches;
}

// Whether the checks will lower anything of the current record as it
// stands: CheckRecord's decision, without its rows and log lines.
bool WillLower(const CheckerRun& run) {
  const PlayerRecord& player = run.player;
  return !Deleted(player) && !player.OnNow() && ExemptMatches(run, player) == 0 &&
         !PlanLowerings(run).empty();
}

// The walk reads records ahead in blocks, and the game may rewrite a record
// after its block was read (it takes the player file's lock over when we
// hold it long). A record that is to be lowered is therefore read again by
// itself, and everything about it (the decision, the rows, the warning, the
// log line, the write-back) uses that copy: a game's write is never
// overwritten by an older copy. A record the file no longer holds (the game
// shortened the file) is a read error, as it is to a program that reads one
// record at a time, and nothing is written past the file's end.
void ReadPlayerAfresh(CheckerRun& run) {
  run.p.files.Seek(run.player_file, run.player_index);
  run.p.files.ReadRecordFresh(run.player_file, run.player.bytes.data());
}

// The one place a player record is written: the current record, as the
// checks have left it, over record PlayerIndex. The record was read afresh
// for this check (ReadPlayerAfresh).
void WriteBackPlayer(CheckerRun& run) {
  run.p.files.Seek(run.player_file, run.player_index);
  run.p.files.WriteRecord(run.player_file, run.player.bytes.data());
}

// Before the run's first correction: are the records read so far (those
// walked, and those read ahead with them) the game's? If not, nothing is
// written and the run stops.
void DecideLayout(CheckerRun& run) {
  Platform& p = run.p;
  run.layout_decided = true;
  long end = std::min(run.records, run.player_file.read_ahead_end());
  PlayerRecord ahead;
  for (long i = run.player_index + 1; i < end; ++i) {
    p.files.Seek(run.player_file, i);
    p.files.ReadRecord(run.player_file, ahead.bytes.data());
    run.layout.Add(ahead);
  }
  if (!run.layout.LooksForeign()) return;
  std::string path = ShownText(run.player_file.path);
  p.Write("  The File: ");
  p.WriteGlyphs(path);
  p.WriteLn(" does not look like the game's player file.");
  p.WriteLn("  Nothing was changed. Please correct the game directory then try again!!");
  if (run.Logging()) {
    WriteLogNote(run, " " + path + " does not look like the game's player file;");
    WriteLogNote(run, " nothing was changed.");
    WriteLogTotal(run);
  }
  p.ErrorLine(path + " does not look like the game's player file: " + run.layout.Reasons());
  p.Stop();
}

// The hook before a record's first write-back: the journal entry of all
// its writes (the copy read afresh, then each image the checks write), on
// the disk before the record is touched.
void CoverInJournal(CheckerRun& run, const PlayerRecord& fresh, const std::vector<Lowering>& plan) {
  if (!run.journal) {
    run.journal = std::make_unique<JournalWriter>(run.p, run.settings.ProgramDir());
    JournalHead& head = run.journal->head;
    FileInfo identity = run.p.files.Identity(run.player_file);
    head.started = run.started;
    head.record_size = kPlayerRecordSize;
    head.device = identity.device;
    head.inode = identity.inode;
    head.size = identity.size;
    head.game_dir = run.settings.GameDir();
    head.player_path = run.player_file.path;
  }
  JournalEntry entry;
  entry.offset = static_cast<uint64_t>(run.player_index) * kPlayerRecordSize;
  auto text = [](const PlayerRecord& r) {
    return std::string(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size());
  };
  entry.before = text(fresh);
  PlayerRecord written = fresh;
  for (const Lowering& lowering : plan) {
    written.Set(lowering.statistic, lowering.maximum);
    entry.images.push_back(text(written));
  }
  run.journal->Cover(entry);
}

void CheckRecord(CheckerRun& run) {
  Platform& p = run.p;
  const PlayerRecord& player = run.player;
  bool eligible = !(Deleted(player) || player.OnNow());
  if (player.OnNow()) WriteMarkRow(run, "   -*-       ON_NOW      -*- ", {LogEntryKind::kOnNow});
  for (int i = ExemptMatches(run, player); i > 0; --i) {
    WriteMarkRow(run, "  -*-       EXEMPT      -*-  ", {LogEntryKind::kExempt});
    eligible = false;
  }
  if (!eligible) return;
  std::vector<Lowering> plan = PlanLowerings(run);
  if (plan.empty()) return;
  if (!run.layout_decided) DecideLayout(run);
  const PlayerRecord fresh = run.player;
  for (const Lowering& lowering : plan) {
    Statistic statistic = lowering.statistic;
    WriteRowPrefix(run);
    p.Write(kVertical);
    p.Write(StatisticLabel(statistic));
    p.Write(PadNumber(lowering.value, 5));
    p.Write(kVertical);
    p.Write("ALLOWED: " + PadNumber(lowering.maximum, 5));
    p.Write(kVertical);
    p.WriteLn();
    run.previous_value[statistic] = lowering.value;
    run.player.Set(statistic, lowering.maximum);
    ++run.lowered[statistic];
    ++run.violation_count;
    if (run.dry_run) {
      ForecastWarning(run);
      continue;
    }
    WarnPlayer(run, statistic);
    WriteLogEntry(run, {LogEntryKind::kLowered, statistic});
    if (&lowering == &plan.front()) CoverInJournal(run, fresh, plan);
    WriteBackPlayer(run);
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
  run.started = p.clock.Now();
  InitProgramDir(p, run.settings);
  LoadSettings(p, run.settings, !run.dry_run);
  PrepareExempt(run);
  p.WriteLn();
  if (run.dry_run) ForecastStart(run);
  if (run.Logging()) WriteLogHeader(run);
  OpenPlayerFile(run);
  DrawHeading(p);

  run.records = p.files.RecordCount(run.player_file);
  for (run.player_index = 0; run.player_index < run.records; ++run.player_index) {
    p.files.Seek(run.player_file, run.player_index);
    p.files.ReadRecord(run.player_file, run.player.bytes.data());
    if (!run.layout_decided) run.layout.Add(run.player);
    if (!run.dry_run && WillLower(run)) ReadPlayerAfresh(run);
    CheckRecord(run);
  }

  DrawTotal(run);
  if (run.Logging()) WriteLogTotal(run);
  if (run.dry_run) ForecastEnd(run);
  else PostDailyNews(run);
  p.WriteLn();
  p.files.Close(run.player_file);
  if (run.journal) run.journal->Close();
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
