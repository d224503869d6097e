/*
 * Appends one run's block to the log. WriteLogHeader takes the file's lock, opens it and leaves
 * both held in the run. Rows and notes then go through that open file, and WriteLogTotal closes
 * and unlocks it, so it has to come last. WriteLogRow tests run.Logging() itself; the other
 * writers do not, so their caller must.
 */
#include "checker/violation_log.h"

#include "checker/run_state.h"
#include "checker/table_row.h"
#include "checker/table_text.h"
#include "platform/platform.h"
#include "support/color_text.h"
#include "support/locks.h"

namespace warden {

namespace {

const char* const kDayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                  "Thursday", "Friday", "Saturday"};

void LogLine(CheckerRun& run, const std::string& line) { run.p.files.WriteLine(run.log, line); }

}  // namespace

std::string LogDateLine(const DateTime& now) {
  // The parts add up to 79 columns, as in the total line: 15 + 9 + 2 + 10 + 5 + 8 + 29 + 1. Nine
  // is the length of "Wednesday"; the modulo keeps the index inside the table.
  return "\xB3 LOG CREATED: " + PadText(kDayNames[now.day_of_week % 7], 9) + ", " +
         PadNumber(now.month, 2) + "/" + PadNumber(now.day, 2) + "/" + PadNumber(now.year, 4) +
         " AT: " + TwoDigits(now.hour) + ":" + TwoDigits(now.minute) + ":" +
         TwoDigits(now.second) + std::string(29, ' ') + "\xB3";
}

void WriteLogHeader(CheckerRun& run) {
  Platform& p = run.p;
  run.log_name = run.settings.LogPath() + "STATWRD.LOG";
  LockFile(p, run.log_name, false);
  {
    // Not tested here: a log that cannot be opened fails at its first line.
    IoChecksOff unchecked(p.files);
    p.files.AppendText(run.log, run.log_name);
  }
  DateTime now = p.clock.Now();
  LogLine(run, TopFrame());
  LogLine(run, LogDateLine(now));
  LogLine(run, BottomFrame());
  LogLine(run, TopFrame());
  LogLine(run, "\xB3 PLAYER #\xB3             PLAYERS NAME \xB3  LEVEL  \xB3 BEFORE       \xB3"
               " AFTER         \xB3");
  LogLine(run, BottomFrame());
}

void WriteLogRow(CheckerRun& run, const TableRow& row) {
  if (run.Logging()) LogLine(run, LogRowLine(row));
}

void WriteLogNote(CheckerRun& run, const std::string& text) {
  std::string line = text;
  // Without the cast, where char is signed, bytes from 128 up would be negative and become "?"
  // too.
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 32) c = '?';
  LogLine(run, line);
}

void WriteLogTotal(CheckerRun& run) {
  LogLine(run, TopFrame());
  LogLine(run, "\xB3 Total Violations: " + PadNumber(run.violation_count, 3) +
                   std::string(55, ' ') + "\xB3");
  LogLine(run, BottomFrame());
  run.p.files.Close(run.log);
  UnlockFile(run.p, run.log_name);
}

}  // namespace warden
