#include "checker/write_forecast.h"

#include <initializer_list>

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

}  // namespace

void ForecastStart(CheckerRun& run) {
  const SettingsRecord& s = run.settings;
  // The settings' lock: a lock that cannot be made leaves its code for
  // the read of the settings, a run-time error.
  DirTakesNames(run, SettingsPath(s), {"lock files"}, Phase::kStart, true);
  if (s.LogEnabled() != 0) {
    // The log's lock and its open leave their code for the log's first
    // line: a run-time error before the player file is touched.
    std::string log = s.LogPath() + "STATWRD.LOG";
    if (DirTakesNames(run, log, {"lock files", "STATWRD.LOG"}, Phase::kStart, true))
      FileTakesWrites(run, log, Files::WriteUse::kAppend, "append to", Phase::kStart, true);
  }
  // The player file's lock and its open for writing end in the message
  // that it could not be found. (A missing one has its own message.)
  DirTakesNames(run, s.GameDir() + "player.dat", {"lock files"}, Phase::kStart, false);
  if (run.p.files.FilePresent(s.GameDir() + "PLAYER.DAT"))
    FileTakesWrites(run, s.GameDir() + "PLAYER.DAT", Files::WriteUse::kInPlace, "write",
                    Phase::kStart, false);
}

void ForecastWarning(CheckerRun& run) {
  if (!run.forecasts.journal_tested) {
    run.forecasts.journal_tested = true;
    // Before the block of its first correction the run makes undo/ in the
    // installation directory (when it is not there) and its journal in it.
    std::string undo = JournalDir(run.settings.ProgramDir());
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
}

void ForecastEnd(CheckerRun& run) {
  const SettingsRecord& s = run.settings;
  if (s.NewsThreshold() != -1) {
    std::string news = s.GameDir() + "LOGNOW.TXT";
    if (DirTakesNames(run, news, {"LOGNOW.TXT"}, Phase::kEnd, false))
      FileTakesWrites(run, news, Files::WriteUse::kAppend, "append to", Phase::kEnd, false);
  }
  DirTakesNames(run, SettingsPath(s), {"the new STATWRD.DAT"}, Phase::kEnd, false);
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
    p.WriteGlyphs("WOULD FAIL: " + f.what + (uses.empty() ? "" : " (" + uses + ")") + f.because);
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
