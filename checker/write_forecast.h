// What a dry run tells of the writes the real run would make. Every file
// and directory a run creates, appends to or replaces (the lock files'
// directories, the violation log and its directory, the player file, the
// mail files and their directory, the undo journal and its directory, the
// news file, the settings file's replacement) is tested without writing, in the order the run makes
// them; each that would fail is named in a line "WOULD FAIL: ..." after
// the table, and the dry run ends with the exit code of the real run's
// first failure. So is every lock name the run makes (a directory in its
// place fails the create), and what the run would add to each file against
// the free space of its file system and the file-size limit (ulimit -f),
// from an estimate of the rows, mail, news and journal the table forecasts.
#ifndef STATWARDEN_CHECKER_WRITE_FORECAST_H_
#define STATWARDEN_CHECKER_WRITE_FORECAST_H_

#include <map>
#include <string>
#include <vector>

#include "files/files.h"

namespace warden {

struct CheckerRun;

struct WriteForecasts {
  // When in the run a write comes, for the exit code of its first failure:
  // the start, the undo journal (begun before the first correction's
  // warning), a warning's mail (made only when the template can be read),
  // the end.
  enum Phase { kStart, kJournal, kWarning, kEnd };
  struct Failure {
    Phase phase;
    int exit_code;                  // what the real run ends with when this stops it first
    std::string what;               // "append to /srv/bbs/lord/LOGNOW.TXT"
    std::string because;            // ": Permission denied (error 5)"
    std::vector<std::string> uses;  // of a directory: what is made there
  };
  std::vector<Failure> failures;
  // Each directory is tested once: its failure's index, or -1 when it
  // would take the run's new names.
  std::map<std::string, int> dirs;
  bool journal_tested = false;
  bool template_lock_tested = false;
  // What the run would add to each file it writes, in the order it first
  // writes it: tested at the end against the room there is.
  struct Growth {
    std::string name;  // the DOS name the run writes
    std::string verb;  // "append to"
    Files::WriteUse use;
    Phase phase;
    bool runtime_error;
    uint64_t bytes = 0;  // added; for a file written in place, the end of its last write
    std::string shown;   // what a failure names, when not the file
  };
  std::vector<Growth> growth;
  long template_bytes = -1;      // the warning template's size, once looked at
  bool journal_in_undo = false;  // undo/ is there: the journal's growth is tested in it
};

// What the template does to the warnings of a dry run (warning_mail.h).
enum class TemplateForecast { kSends, kMissing, kUnreadable };

// The writes of the run's start, in its order: the settings' lock, the
// log's lock and the log, the player file's lock and the player file.
void ForecastStart(CheckerRun& run);
// A lowered statistic's warning: at the first, the undo journal the run
// begins before it; the mail file of the current player.
void ForecastWarning(CheckerRun& run);
// The end: the news file and the settings file's replacement.
void ForecastEnd(CheckerRun& run);

// True when a write of the start would stop the real run before it
// reaches the player file.
bool StopsBeforeThePlayerFile(const CheckerRun& run);

// The "WOULD FAIL" lines, then the exit code of the real run: 1 after a
// failure message (NoteFailure), or the error number of a run-time error.
void ReportForecast(CheckerRun& run, TemplateForecast template_forecast);

}  // namespace warden

#endif
