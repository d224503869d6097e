// What one checker run keeps while it walks the player file: the settings,
// the current record, its number, the counters and the open files. The
// run's parts (table, log, mail, news) all read and update it.
#ifndef STATWARDEN_CHECKER_RUN_STATE_H_
#define STATWARDEN_CHECKER_RUN_STATE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "checker/layout_check.h"
#include "checker/player_record.h"
#include "checker/record_plan.h"
#include "checker/table_row.h"
#include "checker/undo_journal.h"
#include "checker/warning_template.h"
#include "checker/warning_text.h"
#include "checker/write_forecast.h"
#include "files/files.h"
#include "settings/settings_record.h"

namespace warden {

class Platform;
struct RunReport;

// The warning template as the run read it last, and each statistic's
// warning text made from it, kept while Files' kept copy of the template
// is these bytes.
struct WarningTexts {
  bool valid = false;
  std::string source;  // the template's bytes
  WarningTemplate lines;
  WarningText text[kStatisticCount];  // by selector digit, '1' first
  bool made[kStatisticCount] = {};
  WarningText other;  // for a template read anew, made each time
  std::string out;    // the warning being written
};

struct CheckerRun {
  explicit CheckerRun(Platform& platform) : p(platform) {}
  CheckerRun(const CheckerRun&) = delete;  // one run, on its one platform
  CheckerRun& operator=(const CheckerRun&) = delete;

  Platform& p;
  // A dry run walks and shows the table as a run does but writes, creates
  // and locks nothing.
  bool dry_run = false;
  // statwrd --json: the rows and the forecast go here, not to the console.
  RunReport* report = nullptr;
  SettingsRecord settings;
  PlayerRecord player;
  // Wider than the game's 16 bits so that a file of more than 32,767
  // players is walked whole.
  long player_index = 0;
  long violation_count = 0;
  // The value each statistic had before its latest lowering in this run.
  int16_t previous_value[kStatisticCount] = {};
  // How often each statistic was lowered in this run.
  long lowered[kStatisticCount] = {};
  // The settings as each record's plan reads them, made once a run.
  RecordPlanner planner;
  // The plan of each record of the current read-ahead block, by its place
  // in the block, made when the walk comes to the block; a record read
  // afresh that the game changed since is planned again.
  std::vector<RecordPlan> block_plans;
  WarningTexts warning_texts;
  // Kept from violation to violation, so that the walk builds no string
  // and opens no DosFile anew for one: the row, its drawn pieces and log
  // line, the template's and the mail's names and files.
  TableRow row;
  std::string row_text;
  std::string log_line;
  std::string template_name;  // ProgramDir's WARNMSG.DAT, once known
  std::string mail_prefix;    // GameDir's "mail", once known
  std::string mail_name;      // the mailN.dat of the player warned now
  DosFile warning_file;
  DosFile mail_file;
  // The characters of a UTF-8 template that CP437 lacks are told once a run.
  bool told_lacking_characters = false;
  // A dry run's tests of the writes the real run would make.
  WriteForecasts forecasts;
  DosFile player_file;
  std::string player_name;  // GameDir's PLAYER.DAT, as it is opened and locked
  long records = 0;         // whole records in the player file when the walk began
  DosFile log;
  std::string log_name;
  // When the run began: the name and head of its undo journal.
  DateTime started;
  // What this run writes into the player file, made at the first block
  // that holds a record to be lowered.
  std::unique_ptr<JournalWriter> journal;
  // The records of the current read-ahead block whose journal entries were
  // written ahead, together and flushed once, in walk order.
  struct Prepared {
    long index;
    PlayerRecord before;  // the block's copy, the entry's "before"
    enum State { kPending, kWritten, kWithdrawn } state = kPending;
  };
  std::vector<Prepared> prepared;
  size_t next_prepared = 0;  // the first that the walk has not passed
  // The journal's entries being encoded, kept between blocks so that its
  // bytes are allocated once a run.
  std::string journal_bytes;
  bool wrote = false;        // a record was (or was being) written
  bool news_posted = false;  // the news lines were written to LOGNOW.TXT
  // Each read-ahead block held against the layout before the walk
  // reaches it.
  LayoutJudge layout{static_cast<long>(kReadAheadBytes / kPlayerRecordSize)};

  // The player's row of the level table. A level the game never gives
  // (below 1, above 12) is checked against the nearest row, so no record
  // escapes the checks by an impossible level.
  int LimitLevel() const;
  bool Logging() const { return !dry_run && settings.LogEnabled() != 0; }
  int16_t Maximum(Statistic statistic) const;
};

}  // namespace warden

#endif
