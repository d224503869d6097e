#include "checker/violation_log.h"

#include "checker/run_state.h"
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
  return "\xB3 LOG CREATED: " + PadText(kDayNames[now.day_of_week % 7], 9) + ", " +
         PadNumber(now.month, 2) + "/" + PadNumber(now.day, 2) + "/" + PadNumber(now.year, 4) +
         " AT: " + TwoDigits(now.hour) + ":" + TwoDigits(now.minute) + ":" +
         TwoDigits(now.second) + std::string(29, ' ') + "\xB3";
}

std::string LogEntryPrefix(const CheckerRun& run) {
  std::string name = StripColorCodes(run.player.Name());
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 32) c = '?';
  return " \xB3PN#: " + PadNumber(run.player_index, 3) + "\xB3NAME: " + PadText(name, 20) +
         "\xB3LEVEL: " + PadNumber(run.player.Level(), 2);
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

void WriteLogEntry(CheckerRun& run, LogEntryKind kind) {
  if (!run.Logging()) return;
  std::string line = LogEntryPrefix(run);
  switch (kind.type) {
    case LogEntryKind::kOnNow:
      line += "\xB3  -*-       ON_NOW      -*-  \xB3";
      break;
    case LogEntryKind::kExempt:
      line += "\xB3  -*-       EXEMPT      -*-  \xB3";
      break;
    case LogEntryKind::kLowered:
      line += "\xB3" + std::string(StatisticLabel(kind.statistic)) +
              PadNumber(run.previous_value[kind.statistic], 5) + "\xB3" + "ALLOWED: " +
              PadNumber(run.Maximum(kind.statistic), 5) + "\xB3";
      break;
  }
  LogLine(run, line);
}

void WriteLogNote(CheckerRun& run, const std::string& text) {
  std::string line = text;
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
