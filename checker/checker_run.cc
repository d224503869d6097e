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
    DrawTableRow(run.p, row, &run.row_text);
    return;
  }
  run.report->rows.push_back(row);
  run.p.InPlaceOfDrawing();
}

// A player in the game now or exempt: the row, its log line, and light
// grey back once the log line is written.
void ShowMarkRow(CheckerRun& run, TableRow::Kind kind) {
  FillRow(&run.row, kind, run.player_index, run.player);
  ShowRow(run, run.row);
  WriteLogRow(run, run.row);
  run.p.TextColor(kLightGray);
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
  RetakeIfShared(run.p, run.player_name);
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

std::string_view RecordText(const PlayerRecord& r) {
  return std::string_view(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size());
}

uint64_t OffsetOf(long index) { return static_cast<uint64_t>(index) * kPlayerRecordSize; }

// The journal entry of all the writes of record index, appended to out:
// the copy they start from, then each image the plan's lowerings write.
void AppendEntry(std::string& out, long index, const PlayerRecord& before, const RecordPlan& plan) {
  size_t start = StartEntry(out, OffsetOf(index), plan.count);
  out.append(RecordText(before));
  PlayerRecord written = before;
  for (int i = 0; i < plan.count; ++i) {
    written.Set(plan.lowerings[i].statistic, plan.lowerings[i].maximum);
    out.append(RecordText(written));
  }
  FinishEntry(out, start);
}

// The records per read-ahead block of the player file.
constexpr long kBlockRecords = static_cast<long>(kReadAheadBytes / kPlayerRecordSize);

// When the walk comes to a new read-ahead block (it has passed the layout
// check by then): the plan of each of its records, and the journal entries
// of those the checks will lower, from the block's copies, appended
// together and flushed once. So the flush that puts an entry on the disk
// before its record is written is paid once a block, not once a record,
// and never between a record's fresh read and its write-back.
void PlanBlock(CheckerRun& run) {
  const DosFile& f = run.player_file;
  long end = std::min(run.records, f.read_ahead_end());
  run.prepared.clear();
  run.next_prepared = 0;
  run.block_plans.resize(static_cast<size_t>(end - run.player_index));
  run.journal_bytes.clear();
  uint64_t parts = 0;
  for (long i = run.player_index; i < end; ++i) {
    const uint8_t* copy = f.read_ahead() + (i - f.read_ahead_first()) * kPlayerRecordSize;
    RecordPlan& plan = run.block_plans[i - run.player_index];
    run.planner.Plan(copy, &plan);
    if (run.dry_run || !plan.Lowers()) continue;
    CheckerRun::Prepared& prepared = run.prepared.emplace_back();
    prepared.index = i;
    std::copy(copy, copy + kPlayerRecordSize, prepared.before.bytes.begin());
    AppendEntry(run.journal_bytes, i, prepared.before, plan);
    ++parts;
  }
  if (parts > 0) Journal(run).CoverEncoded(run.journal_bytes, parts);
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
void CoverInJournal(CheckerRun& run, const PlayerRecord& fresh, const RecordPlan& plan) {
  CheckerRun::Prepared* prepared = PreparedEntry(run);
  if (!prepared || prepared->before.bytes != fresh.bytes) {
    run.journal_bytes.clear();
    AppendEntry(run.journal_bytes, run.player_index, fresh, plan);
    Journal(run).CoverEncoded(run.journal_bytes, 1);
  }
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

// The warning's values: the record as the checks have left it so far.
WarningValues ValuesOf(const CheckerRun& run) {
  WarningValues values;
  values.level = run.player.Level();
  for (int s = 0; s < kStatisticCount; ++s) {
    values.current[s] = run.player.Get(static_cast<Statistic>(s));
    values.previous[s] = run.previous_value[s];
  }
  return values;
}

// The rows, warnings, log lines and writes of the current record, by its
// plan (made from run.player as it now is).
void CheckRecord(CheckerRun& run, const RecordPlan& plan) {
  Platform& p = run.p;
  if (plan.on_now) ShowMarkRow(run, TableRow::kOnNow);
  for (int i = plan.exempt_rows; i > 0; --i) ShowMarkRow(run, TableRow::kExempt);
  if (!plan.Lowers()) return;
  const PlayerRecord fresh = run.player;
  // The name and level do not change with the lowerings: one row, its
  // statistic filled in for each.
  // (The run's one row: the mark rows above are done with it, and a
  // record checked again below returns from here.)
  TableRow& row = run.row;
  FillRow(&row, TableRow::kLowered, run.player_index, run.player);
  for (int k = 0; k < plan.count; ++k) {
    const Lowering& lowering = plan.lowerings[k];
    Statistic statistic = lowering.statistic;
    row.statistic = statistic;
    row.before = lowering.value;
    row.allowed = lowering.maximum;
    ShowRow(run, row);
    run.previous_value[statistic] = lowering.value;
    run.player.Set(statistic, lowering.maximum);
    ++run.lowered[statistic];
    ++run.violation_count;
    if (run.dry_run) {
      ForecastWarning(run);
      continue;
    }
    WarnPlayer(run, statistic, ValuesOf(run));
    WriteLogRow(run, row);
    if (k == 0) CoverInJournal(run, fresh, plan);
    if (RetakeIfShared(p, run.player_name)) {
      // Another program took the lock meanwhile and may have written the
      // record: it is checked again from the copy it left.
      ReadPlayerAfresh(run);
      RecordPlan again;
      run.planner.Plan(run.player.bytes.data(), &again);
      CheckRecord(run, again);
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
  run.planner.Prepare(run.settings);
  run.player_name = run.settings.GameDir() + "PLAYER.DAT";
  p.WriteLn();
  if (run.dry_run) ForecastStart(run);
  if (run.Logging()) WriteLogHeader(run);
  OpenPlayerFile(run);
  if (run.report) p.InPlaceOfDrawing();
  else DrawHeading(p);

  run.records = p.files.RecordCount(run.player_file);
  try {
    // Allocated once: a block's plans and prepared records.
    run.block_plans.reserve(kBlockRecords);
    run.prepared.reserve(kBlockRecords);
    DosFile& f = run.player_file;
    for (run.player_index = 0; run.player_index < run.records; ++run.player_index) {
      if (run.player_index >= f.read_ahead_end()) {
        // The next block is read with its first record.
        p.files.Seek(f, run.player_index);
        p.files.ReadRecord(f, run.player.bytes.data());
        JudgeBlock(run);
        PlanBlock(run);
      }
      RecordPlan& plan = run.block_plans[run.player_index - f.read_ahead_first()];
      // A record that gives no row and is lowered by nothing costs its plan
      // only: no copy, no name compared but in place.
      if (!plan.Shows()) continue;
      const uint8_t* copy =
          f.read_ahead() + (run.player_index - f.read_ahead_first()) * kPlayerRecordSize;
      std::copy(copy, copy + kPlayerRecordSize, run.player.bytes.begin());
      if (!run.dry_run && plan.Lowers()) {
        ReadPlayerAfresh(run);
        // The game wrote the record since its block was read: it is
        // planned again from the copy read afresh.
        CheckerRun::Prepared* prepared = PreparedEntry(run);
        if (!prepared || prepared->before.bytes != run.player.bytes)
          run.planner.Plan(run.player.bytes.data(), &plan);
      }
      CheckRecord(run, plan);
      if (!run.dry_run) WithdrawIfUnwritten(run);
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
  UnlockFile(p, run.player_name);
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
