#include "checker/checker_run.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "checker/daily_news.h"
#include "checker/run_dirs.h"
#include "checker/run_report.h"
#include "checker/run_state.h"
#include "checker/table_row.h"
#include "checker/table_text.h"
#include "checker/violation_log.h"
#include "checker/warning_mail.h"
#include "checker/write_forecast.h"
#include "console/pc_colours.h"
#include "host/halt.h"
#include "host/shared_install.h"
#include "platform/platform.h"
#include "host/shown_text.h"
#include "settings/settings_file.h"
#include "support/color_text.h"
#include "support/locks.h"
#include "support/version.h"

namespace warden {

namespace {

// A row of the table: drawn, or kept for the report in its place.
void ShowRow(CheckerRun& run, const TableRow& row) {
  if (!run.report) {
    DrawTableRow(run.p, row);
    return;
  }
  run.report->rows.push_back(row);
  run.p.InPlaceOfDrawing();
}

// A player in the game now or exempt: the row, its log line, and light
// grey back once the log line is written.
void ShowMarkRow(CheckerRun& run, TableRow::Kind kind) {
  TableRow row = MarkRow(kind, run.player_index, run.player);
  ShowRow(run, row);
  WriteLogRow(run, row);
  run.p.TextColor(kLightGray);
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
std::vector<Lowering> PlanLowerings(const CheckerRun& run, const PlayerRecord& player) {
  std::vector<Lowering> plan;
  int level = std::clamp<int>(player.Level(), 1, kLevels);
  for (int s = 0; s < kStatisticCount; ++s) {
    Statistic statistic = static_cast<Statistic>(s);
    if (run.settings.CheckFlag(statistic) != 1) continue;
    int16_t value = player.Get(statistic);
    int16_t maximum = run.settings.Limit(level, ColumnOf(statistic));
    if (value > maximum) plan.push_back({statistic, value, maximum});
  }
  return plan;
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

// Whether the checks will lower anything of the record as it stands:
// CheckRecord's decision, without its rows and log lines.
bool WillLower(const CheckerRun& run, const PlayerRecord& player) {
  return !player.IsDeleted() && !player.OnNow() && ExemptMatches(run, player) == 0 &&
         !PlanLowerings(run, player).empty();
}

// The walk reads records ahead in blocks, and the game may rewrite a record
// after its block was read (it takes the player file's lock over when we
// hold it long). A record that is to be lowered is therefore read again by
// itself, and everything about it (the decision, the rows, the warning, the
// log line, the write-back) uses that copy: a game's write is never
// overwritten by an older copy. A record the file no longer holds (the game
// shortened the file) is a read error, as it is to a program that reads one
// record at a time, and nothing is written past the file's end.
//
// A DOS program that took the player lock too (DOSBox's create-new can land
// on ours) believes it holds it: the record is read only once it has let
// go and the lock is ours again.
void ReadPlayerAfresh(CheckerRun& run) {
  RetakeIfShared(run.p, run.settings.GameDir() + "PLAYER.DAT");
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

// When the walk comes to a new read-ahead block, before the block's first
// row, log line or write: are its records the game's (layout_check.h)? If
// not, the run stops there; the corrections of the blocks before it stand,
// covered by the journal.
void JudgeBlock(CheckerRun& run) {
  Platform& p = run.p;
  const DosFile& f = run.player_file;
  long count = std::min(run.records, f.read_ahead_end()) - run.player_index;
  const uint8_t* block =
      f.read_ahead() + (run.player_index - f.read_ahead_first()) * kPlayerRecordSize;
  if (!run.layout.Foreign(block, count)) return;
  std::string path = ShownAsGlyphs(run.player_file.path);
  // What the blocks before it lowered stands (in a dry run: would).
  std::string from = run.violation_count == 0
                         ? std::string()
                         : " from player #" + std::to_string(run.player_index) + " on";
  p.Write("  The File: ");
  p.WriteGlyphs(path);
  p.WriteLn(" does not look like the game's player file.");
  p.WriteLn("  Nothing" + from +
            " was changed. Please correct the game directory then try again!!");
  if (run.Logging()) {
    WriteLogNote(run, " " + path + " does not look like the game's player file;");
    WriteLogNote(run, " nothing" + from + " was changed.");
    WriteLogTotal(run);
  }
  p.ErrorLine(path + " does not look like the game's player file: " + run.layout.Reasons());
  p.Stop();
}

JournalWriter& Journal(CheckerRun& run) {
  if (!run.journal) {
    run.journal = std::make_unique<JournalWriter>(run.p, run.settings.ProgramDir());
    JournalHead& head = run.journal->head;
    FileInfo identity = run.p.files.Identity(run.player_file);
    head.kind = JournalKind::kRun;
    head.started = run.started;
    head.record_size = kPlayerRecordSize;
    head.device = identity.device;
    head.inode = identity.inode;
    head.size = identity.size;
    head.game_dir = run.settings.GameDir();
    head.player_path = run.player_file.path;
  }
  return *run.journal;
}

std::string RecordText(const PlayerRecord& r) {
  return std::string(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size());
}

uint64_t OffsetOf(long index) { return static_cast<uint64_t>(index) * kPlayerRecordSize; }

// The journal entry of all the writes of record index: the copy they
// start from, then each image the checks write.
JournalEntry EntryFor(const CheckerRun& run, long index, const PlayerRecord& before) {
  JournalEntry entry;
  entry.offset = OffsetOf(index);
  entry.before = RecordText(before);
  PlayerRecord written = before;
  for (const Lowering& lowering : PlanLowerings(run, before)) {
    written.Set(lowering.statistic, lowering.maximum);
    entry.images.push_back(RecordText(written));
  }
  return entry;
}

// When the walk comes to a new read-ahead block: the journal entries of
// the block's records that the checks will lower, from the block's copies,
// appended together and flushed once. So the flush that puts an entry on
// the disk before its record is written is paid once a block, not once a
// record, and never between a record's fresh read and its write-back.
// The block has passed the layout check by then.
void PrepareBlock(CheckerRun& run) {
  Platform& p = run.p;
  run.prepared.clear();
  run.next_prepared = 0;
  long end = std::min(run.records, run.player_file.read_ahead_end());
  std::vector<JournalEntry> entries;
  PlayerRecord copy;
  for (long i = run.player_index; i < end; ++i) {
    p.files.Seek(run.player_file, i);
    p.files.ReadRecord(run.player_file, copy.bytes.data());
    if (!WillLower(run, copy)) continue;
    entries.push_back(EntryFor(run, i, copy));
    run.prepared.push_back({i, entries.back().before});
  }
  if (entries.empty()) return;
  Journal(run).Cover(entries);
}

// The prepared entry of the current record, if it has one.
CheckerRun::Prepared* PreparedEntry(CheckerRun& run) {
  while (run.next_prepared < run.prepared.size() &&
         run.prepared[run.next_prepared].index < run.player_index)
    ++run.next_prepared;
  if (run.next_prepared < run.prepared.size() &&
      run.prepared[run.next_prepared].index == run.player_index)
    return &run.prepared[run.next_prepared];
  return nullptr;
}

// The hook before a record's first write-back. The block's entry covers it
// when the copy read afresh is still the block's; when the game wrote the
// record since, a new entry for the fresh copy is appended and flushed
// first (rare), and being later it is the one the undo goes by.
void CoverInJournal(CheckerRun& run, const PlayerRecord& fresh) {
  CheckerRun::Prepared* prepared = PreparedEntry(run);
  if (!prepared || prepared->before != RecordText(fresh))
    Journal(run).Cover({EntryFor(run, run.player_index, fresh)});
  if (prepared) prepared->state = CheckerRun::Prepared::kWritten;
  run.wrote = true;
}

// A prepared record the run does not write after all (the game changed it
// so that it needs no lowering, or the run stops first): its entry is
// withdrawn, so the undo does not take the game's bytes there for a write
// of the run's that the game changed since.
// One that cannot be written costs no more than a record named at the undo
// that it could have left unnamed, so it does not stop the run.
void Withdraw(CheckerRun& run, CheckerRun::Prepared& prepared) {
  prepared.state = CheckerRun::Prepared::kWithdrawn;
  Untested(run.p.files, [&] { run.journal->Withdraw(OffsetOf(prepared.index)); });
}

void WithdrawIfUnwritten(CheckerRun& run) {
  CheckerRun::Prepared* prepared = PreparedEntry(run);
  if (prepared && prepared->state == CheckerRun::Prepared::kPending) Withdraw(run, *prepared);
}

// A run that stops within a block: as far as it can, it withdraws what it
// did not write (a crash cannot; see the journal's format); its journal
// has no closing mark, as a stopped run's. A journal of a run that wrote
// nothing is removed, as if it had never been made.
void WithdrawTheRest(CheckerRun& run) {
  if (run.journal && !run.wrote) {
    run.journal->Discard();
    return;
  }
  for (CheckerRun::Prepared& prepared : run.prepared)
    if (prepared.state == CheckerRun::Prepared::kPending) Withdraw(run, prepared);
}

void CheckRecord(CheckerRun& run) {
  Platform& p = run.p;
  const PlayerRecord& player = run.player;
  bool eligible = !(player.IsDeleted() || player.OnNow());
  if (player.OnNow()) ShowMarkRow(run, TableRow::kOnNow);
  for (int i = ExemptMatches(run, player); i > 0; --i) {
    ShowMarkRow(run, TableRow::kExempt);
    eligible = false;
  }
  if (!eligible) return;
  std::vector<Lowering> plan = PlanLowerings(run, player);
  if (plan.empty()) return;
  const PlayerRecord fresh = run.player;
  for (const Lowering& lowering : plan) {
    Statistic statistic = lowering.statistic;
    TableRow row =
        LoweredRow(run.player_index, run.player, statistic, lowering.value, lowering.maximum);
    ShowRow(run, row);
    run.previous_value[statistic] = lowering.value;
    run.player.Set(statistic, lowering.maximum);
    ++run.lowered[statistic];
    ++run.violation_count;
    if (run.dry_run) {
      ForecastWarning(run);
      continue;
    }
    WarnPlayer(run, statistic);
    WriteLogRow(run, row);
    if (&lowering == &plan.front()) CoverInJournal(run, fresh);
    if (RetakeIfShared(p, run.settings.GameDir() + "PLAYER.DAT")) {
      // Another program took the lock meanwhile and may have written the
      // record: it is checked again from the copy it left.
      ReadPlayerAfresh(run);
      CheckRecord(run);
      return;
    }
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
    // One look serves the forecast and the test.
    Files::Found found = p.files.Look(lock_name);
    if (StopsBeforeThePlayerFile(run) && found != Files::Found::kFile)
      ReportForecast(run, TemplateForecast::kSends);
    RequireFound(p, lock_name, found, kPlayerFileHint);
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
  p.TextColor(kLightGray);
}

void DrawTotal(CheckerRun& run) {
  Platform& p = run.p;
  ColorWriteLn(p, "`8" + TopFrame());
  ColorWrite(p, "`8\xB3 `%Total Violations: `0");
  p.Write(PadNumber(run.violation_count, 3));
  ColorWriteLn(p, std::string(55, ' ') + "`8\xB3");
  ColorWriteLn(p, "`8" + BottomFrame());
  p.TextColor(kLightGray);
}

// The banner: what is being run. A report says it in its own fields.
void DrawBanner(CheckerRun& run) {
  Platform& p = run.p;
  if (run.report) {
    p.InPlaceOfDrawing();
    return;
  }
  if (run.dry_run) {
    p.TextColor(kYellow);
    p.WriteLn("DRY RUN: nothing is changed. The table below shows what a run would do.");
  }
  p.TextColor(kLightGreen);
  p.Write("STATWARDEN ");
  p.TextColor(kDarkGray);
  p.Write(std::string(kVersion) + " [01/13/96]  ");
  p.TextColor(kLightGray);
}

void Run(CheckerRun& run) {
  Platform& p = run.p;
  // Every directory the run uses is held from its first look on.
  p.files.HoldDirectories();
  InitProgramDir(p, run.settings);
  // Root is refused before any file is touched, the settings' lock
  // included, and before a word on the console: by the settings as they
  // are now, and again by those loaded.
  SettingsRecord now;
  if (RunsAsRoot() && ReadSettingsOnDisk(p, run.settings, &now))
    HoldRunDirectories(p, RunDirectoryFiles(now));
  DrawBanner(run);
  run.violation_count = 0;
  run.started = p.clock.Now();
  LoadSettings(p, run.settings, !run.dry_run);
  HoldRunDirectories(p, RunDirectoryFiles(run.settings));
  PrepareExempt(run);
  p.WriteLn();
  if (run.dry_run) ForecastStart(run);
  if (run.Logging()) WriteLogHeader(run);
  OpenPlayerFile(run);
  if (run.report) p.InPlaceOfDrawing();
  else DrawHeading(p);

  run.records = p.files.RecordCount(run.player_file);
  try {
    for (run.player_index = 0; run.player_index < run.records; ++run.player_index) {
      bool new_block = run.player_index >= run.player_file.read_ahead_end();
      p.files.Seek(run.player_file, run.player_index);
      p.files.ReadRecord(run.player_file, run.player.bytes.data());
      if (new_block) JudgeBlock(run);
      if (run.dry_run) {
        CheckRecord(run);
        continue;
      }
      if (new_block) PrepareBlock(run);
      if (WillLower(run, run.player)) ReadPlayerAfresh(run);
      CheckRecord(run);
      WithdrawIfUnwritten(run);
    }
  } catch (const Halt&) {
    WithdrawTheRest(run);
    throw;
  }
  // A directory replaced within the last check's interval is reported all
  // the same, before the total, the news and the settings' save.
  p.files.CheckHeldDirectories();

  if (run.report) p.InPlaceOfDrawing();
  else DrawTotal(run);
  if (run.Logging()) WriteLogTotal(run);
  if (run.dry_run) ForecastEnd(run);
  else PostDailyNews(run);
  p.WriteLn();
  p.files.Close(run.player_file);
  if (run.journal && !run.wrote) run.journal->Discard();
  else if (run.journal) run.journal->Close();
  if (run.dry_run) {
    ReportForecast(run, ReportWarningTemplate(run));
    return;
  }
  UnlockFile(p, run.settings.GameDir() + "PLAYER.DAT");
  SaveSettings(p, run.settings);
}

}  // namespace

int RunChecker(Platform& p, bool dry_run, KeptConsole* report_to) {
  CheckerRun run(p);
  run.dry_run = dry_run;
  auto body = [&] {
    try {
      Run(run);
    } catch (const Halt& halt) {
      // However the run stops between its log's header and its total, the
      // block says why it ends there.
      WriteLogStopped(run, halt);
      throw;
    }
  };
  if (!report_to) return p.Run("statwrd", body);
  RunReport report(*report_to);
  report.dry_run = dry_run;
  run.report = &report;
  int code = p.Run("statwrd", body);
  report.started = run.started;
  report.started_set = run.started.year != 0;
  report.ended = p.clock.Now();
  report.install_dir = p.program_dir();
  if (!run.settings.GameDir().empty()) report.game_dir = p.files.HostName(run.settings.GameDir());
  report.players = run.player_index;
  report.total = run.violation_count;
  report.news_posted = run.news_posted;
  return SendReport(*report_to, RunReportJson(report, code), "statwrd", code);
}

}  // namespace warden
