#include "checker/write_forecast.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <set>

#include "checker/player_record.h"
#include "checker/run_report.h"
#include "checker/run_state.h"
#include "checker/undo_journal.h"
#include "files/dos_errors.h"
#include "host/exit_codes.h"
#include "host/halt.h"
#include "platform/platform.h"
#include "host/shared_install.h"
#include "host/shown_text.h"
#include "settings/settings_file.h"
#include "support/locks.h"

namespace warden {

namespace {

using Phase = WriteForecasts::Phase;

// The exit code a failed write gives the real run: the error number of a
// run-time error, or 1 after one of the programs' failure messages.
int ExitOf(int code, bool runtime_error) { return runtime_error ? code : kExitFailure; }

std::string Because(const Files::WriteForecast& f) {
  std::string hint = JoinGroupHint(f.path, f.err);
  return ": " + f.reason + " (error " + std::to_string(f.code) + ")" +
         (hint.empty() ? "" : "; " + hint);
}

// The directory of name, where the run makes names (lock files, new files,
// a replace by rename): tested once; a failure is one line that names the
// directory and every use the run has for it. True when it would work.
bool DirTakesNames(CheckerRun& run, const std::string& name,
                   std::initializer_list<const char*> uses, Phase phase, bool runtime_error) {
  WriteForecasts& forecasts = run.forecasts;
  Files::WriteForecast f = run.p.files.ForecastWrite(name, Files::WriteUse::kNewNames);
  auto known = forecasts.dirs.find(f.path);
  int index;
  if (known != forecasts.dirs.end()) {
    index = known->second;
    if (index < 0) return true;
  } else if (f.code == 0) {
    forecasts.dirs[f.path] = -1;
    return true;
  } else {
    index = static_cast<int>(forecasts.failures.size());
    forecasts.dirs[f.path] = index;
    forecasts.failures.push_back({phase,
                                  ExitOf(f.code, runtime_error),
                                  "make files in " + ShownAsGlyphs(f.path),
                                  Because(f),
                                  {}});
  }
  std::vector<std::string>& listed = forecasts.failures[index].uses;
  for (const char* use : uses) {
    bool there = false;
    for (const std::string& u : listed) there |= u == use;
    if (!there) listed.push_back(use);
  }
  return false;
}

// A file the run appends to or writes in place, in a directory that takes
// names.
void FileTakesWrites(CheckerRun& run, const std::string& name, Files::WriteUse use,
                     const char* verb, Phase phase, bool runtime_error) {
  Files::WriteForecast f = run.p.files.ForecastWrite(name, use);
  if (f.code == 0) return;
  std::string what = std::string(verb) + " " + ShownAsGlyphs(f.path);
  for (const WriteForecasts::Failure& known : run.forecasts.failures)
    if (known.what == what) return;  // a player warned twice: one line
  run.forecasts.failures.push_back({phase, ExitOf(f.code, runtime_error), what, Because(f), {}});
}

// A failure put after those of its phase and before later ones: the real
// run meets the failures in that order.
void AddInOrder(CheckerRun& run, WriteForecasts::Failure failure) {
  std::vector<WriteForecasts::Failure>& failures = run.forecasts.failures;
  for (const WriteForecasts::Failure& known : failures)
    if (known.what == failure.what) return;
  auto later = failures.begin();
  while (later != failures.end() && later->phase <= failure.phase) ++later;
  failures.insert(later, std::move(failure));
}

// The lock of the data file name: a directory in its place fails the
// lock's create ("Is a directory", error 5), which a file there does not
// (the lock protocol waits for it, then takes it over as stale). A lock
// file there now that this user could not delete (another user's, in a
// sticky directory) is one the run would wait out and then stop at, if it
// stays: the run's "is locked by another program", exit 1.
void LockNameTakesALock(CheckerRun& run, const std::string& name, Phase phase, bool runtime_error) {
  std::string lock = LockFileName(name);
  Files::Found found = run.p.files.Look(lock);
  if (found == Files::Found::kDirectory) {
    AddInOrder(run, {phase,
                     ExitOf(kDosAccessDenied, runtime_error),
                     "create " + ShownAsGlyphs(run.p.files.HostName(lock)),
                     ": " + std::string(strerror(EISDIR)) + " (error 5)",
                     {}});
  } else if (found == Files::Found::kFile) {
    if (int err = run.p.files.ForecastRemove(lock))
      AddInOrder(run, {phase,
                       1,
                       "take over the lock " + ShownAsGlyphs(run.p.files.HostName(lock)),
                       ": it is there now and could not be removed as stale: " +
                           std::string(strerror(err)),
                       {}});
  }
}

// Bytes the run adds to a file, counted in its growth.
void Grows(CheckerRun& run, const std::string& name, const char* verb, Files::WriteUse use,
           Phase phase, bool runtime_error, uint64_t bytes, const std::string& shown = "") {
  for (WriteForecasts::Growth& g : run.forecasts.growth) {
    if (g.name != name) continue;
    if (use == Files::WriteUse::kInPlace) g.bytes = std::max(g.bytes, bytes);
    else g.bytes += bytes;
    return;
  }
  run.forecasts.growth.push_back({name, verb, use, phase, runtime_error, bytes, shown});
}

// A line of the log or the news, with its CR LF.
constexpr uint64_t kLineBytes = 82;
// The journal's head, and what an entry holds besides its records.
constexpr uint64_t kJournalHeadBytes = 512;
constexpr uint64_t kJournalEntryBytes = 32;

// Each file's growth against the file-size limit and against the free
// space of its file system, shared by the files there in the order the
// run writes them. A write past either fails with error 101.
void ForecastRoom(CheckerRun& run) {
  Files& files = run.p.files;
  uint64_t limit = files.FileSizeLimit();
  std::map<uint64_t, uint64_t> used;  // by file system
  std::set<uint64_t> full;            // named once: every later write there fails too
  for (const WriteForecasts::Growth& g : run.forecasts.growth) {
    Files::WriteForecast f = files.ForecastWrite(g.name, g.use);
    if (f.code != 0 || full.count(f.device)) continue;  // named already
    bool in_place = g.use == Files::WriteUse::kInPlace;
    uint64_t end = in_place ? g.bytes : f.size + g.bytes;
    int err = 0;
    if (end > limit) err = EFBIG;
    else if (!in_place && (used[f.device] += g.bytes) > f.free_bytes) err = ENOSPC;
    if (err == 0) continue;
    if (err == ENOSPC) full.insert(f.device);
    std::string path = g.shown.empty() ? f.path : g.shown;
    std::string what = std::string(g.verb) + " " + ShownAsGlyphs(path);
    AddInOrder(
        run, {g.phase,
              ExitOf(kDosWriteError, g.runtime_error),
              what,
              ": " + std::string(strerror(err)) + " (error " + std::to_string(kDosWriteError) + ")",
              {}});
  }
}

}  // namespace

void ForecastStart(CheckerRun& run) {
  const SettingsRecord& s = run.settings;
  // The settings' lock: a lock that cannot be made leaves its code for
  // the read of the settings, a run-time error.
  DirTakesNames(run, SettingsPath(s), {"lock files"}, Phase::kStart, true);
  LockNameTakesALock(run, SettingsPath(s), Phase::kStart, true);
  if (s.LogEnabled() != 0) {
    // The log's lock and its open leave their code for the log's first
    // line: a run-time error before the player file is touched.
    std::string log = s.LogPath() + "STATWRD.LOG";
    if (DirTakesNames(run, log, {"lock files", "STATWRD.LOG"}, Phase::kStart, true))
      FileTakesWrites(run, log, Files::WriteUse::kAppend, "append to", Phase::kStart, true);
    LockNameTakesALock(run, log, Phase::kStart, true);
    // Its head and its total.
    Grows(run, log, "append to", Files::WriteUse::kAppend, Phase::kStart, true, 9 * kLineBytes);
  }
  // The player file's lock and its open for writing end in the message
  // that it could not be found. (A missing one has its own message.)
  DirTakesNames(run, s.GameDir() + "player.dat", {"lock files"}, Phase::kStart, false);
  LockNameTakesALock(run, s.GameDir() + "PLAYER.DAT", Phase::kStart, false);
  if (run.p.files.FilePresent(s.GameDir() + "PLAYER.DAT"))
    FileTakesWrites(run, s.GameDir() + "PLAYER.DAT", Files::WriteUse::kInPlace, "write",
                    Phase::kStart, false);
}

void ForecastWarning(CheckerRun& run) {
  WriteForecasts& forecasts = run.forecasts;
  const SettingsRecord& s = run.settings;
  std::string undo = JournalDir(s.ProgramDir());
  // The journal: its head, then for each record the run lowers an entry
  // of the record before and after each lowering; the log's row; the
  // record written in place.
  // (Where undo/ is still to be made, its parent's file system is the one.)
  if (!forecasts.journal_tested)
    forecasts.journal_in_undo =
        run.p.files.Look(undo.substr(0, undo.size() - 1)) == Files::Found::kDirectory;
  Grows(
      run, (forecasts.journal_in_undo ? undo : s.ProgramDir()) + "STATWRD.UND",
      "write the undo journal in", Files::WriteUse::kAppend, Phase::kJournal, true,
      (forecasts.journal_tested ? 0 : kJournalHeadBytes + kJournalEntryBytes + kPlayerRecordSize) +
          kPlayerRecordSize,
      run.p.files.HostName(undo));
  if (s.LogEnabled() != 0)
    Grows(run, s.LogPath() + "STATWRD.LOG", "append to", Files::WriteUse::kAppend, Phase::kWarning,
          true, kLineBytes);
  Grows(run, s.GameDir() + "PLAYER.DAT", "write", Files::WriteUse::kInPlace, Phase::kWarning, true,
        static_cast<uint64_t>(run.player_index + 1) * kPlayerRecordSize);
  if (!forecasts.template_lock_tested) {
    forecasts.template_lock_tested = true;
    std::string warnings = s.ProgramDir() + "WARNMSG.DAT";
    LockNameTakesALock(run, warnings, Phase::kWarning, true);
    Files::WriteForecast t = run.p.files.ForecastWrite(warnings, Files::WriteUse::kInPlace);
    forecasts.template_bytes = static_cast<long>(t.size);
  }
  if (!run.forecasts.journal_tested) {
    run.forecasts.journal_tested = true;
    // Before the block of its first correction the run makes undo/ in the
    // installation directory (when it is not there) and its journal in it.
    std::string undo_name = undo.substr(0, undo.size() - 1);
    Files::Found found = run.p.files.Look(undo_name);
    if (found == Files::Found::kFile) {
      // A file of that name: neither the directory nor the journal is made.
      run.forecasts.failures.push_back(
          {Phase::kJournal,
           kDosAccessDenied,
           "make the directory " + ShownAsGlyphs(run.p.files.HostName(undo_name)),
           ": a file has its name (error 5)",
           {}});
    } else if (found == Files::Found::kDirectory) {
      DirTakesNames(run, undo + "STATWRD.UND", {"the undo journal"}, Phase::kJournal, true);
    } else {
      DirTakesNames(run, SettingsPath(run.settings), {"the undo journal's directory"},
                    Phase::kJournal, true);
    }
  }
  std::string mail = run.settings.GameDir() + "mail" + std::to_string(run.player_index) + ".dat";
  if (DirTakesNames(run, mail, {"mail files"}, Phase::kWarning, true))
    FileTakesWrites(run, mail, Files::WriteUse::kAppend, "append to", Phase::kWarning, true);
  LockNameTakesALock(run, mail, Phase::kWarning, true);
  // At most the whole template a warning.
  Grows(run, mail, "append to", Files::WriteUse::kAppend, Phase::kWarning, true,
        static_cast<uint64_t>(std::max(0L, forecasts.template_bytes)));
}

void ForecastEnd(CheckerRun& run) {
  const SettingsRecord& s = run.settings;
  if (s.NewsThreshold() != -1) {
    std::string news = s.GameDir() + "LOGNOW.TXT";
    if (DirTakesNames(run, news, {"LOGNOW.TXT"}, Phase::kEnd, false))
      FileTakesWrites(run, news, Files::WriteUse::kAppend, "append to", Phase::kEnd, false);
    LockNameTakesALock(run, news, Phase::kEnd, false);
    Grows(run, news, "append to", Files::WriteUse::kAppend, Phase::kEnd, false, 3 * kLineBytes);
  }
  DirTakesNames(run, SettingsPath(s), {"the new STATWRD.DAT"}, Phase::kEnd, false);
  ForecastRoom(run);
}

bool StopsBeforeThePlayerFile(const CheckerRun& run) {
  for (const WriteForecasts::Failure& f : run.forecasts.failures)
    if (f.phase == Phase::kStart && f.exit_code != kExitFailure) return true;
  return false;
}

void ReportForecast(CheckerRun& run, TemplateForecast template_forecast) {
  Platform& p = run.p;
  for (const WriteForecasts::Failure& f : run.forecasts.failures) {
    std::string uses;
    for (const std::string& use : f.uses) uses += (uses.empty() ? "" : ", ") + use;
    std::string failure = f.what + (uses.empty() ? "" : " (" + uses + ")") + f.because;
    if (run.report) {
      run.report->would_fail.push_back(failure);
      continue;
    }
    p.WriteGlyphs("WOULD FAIL: " + failure);
    p.WriteLn();
  }
  // The real run stops at its first failure, in the order the failures
  // were found: the start's, the journal's (made before the first
  // warning); then a missing template's, at the first warning; a mail
  // file's (only when the template can be read, so that mail is written),
  // the end's. An unreadable template only makes it end with 1.
  int code = kExitOk;
  for (const WriteForecasts::Failure& f : run.forecasts.failures) {
    bool before_warnings = f.phase == Phase::kStart || f.phase == Phase::kJournal;
    if (!before_warnings && template_forecast == TemplateForecast::kMissing) break;
    if (f.phase == Phase::kWarning && template_forecast != TemplateForecast::kSends) continue;
    code = f.exit_code;
    break;
  }
  if (code == kExitOk && template_forecast != TemplateForecast::kSends) code = kExitFailure;
  if (code == kExitFailure) p.NoteFailure();
  else if (code != kExitOk) HaltProgram(code);
}

}  // namespace warden
