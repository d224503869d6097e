/*
 * Each block is built over several calls that share the log file and its name in CheckerRun.
 * WriteLogHeader takes the lock, opens the file for appending and writes the heading boxes; rows
 * and notes then follow through LogLine in call order. WriteLogTotal or WriteLogStopped ends the
 * block, closing the file before the lock goes. StopReason only words the cause of a halt and
 * needs no open log.
 */
#include "checker/violation_log.h"

#include <string_view>

#include "checker/layout_check.h"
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

// "writing" for the failure's "write", as the closing line says it.
std::string Doing(std::string_view operation) {
  static const struct {
    std::string_view operation, doing;
  } kDoings[] = {{"write", "writing"},      {"read", "reading"},   {"open", "opening"},
                 {"create", "creating"},    {"close", "closing"},  {"delete", "deleting"},
                 {"seek in", "seeking in"}, {"rename", "renaming"}};
  for (const auto& d : kDoings)
    if (d.operation == operation) return std::string(d.doing);
  return "at";
}

}  // namespace

// The padded fields add up to the 79 columns of the column heads and the total line: 49 up to the
// seconds, 29 blanks and the closing bar. The remainder by 7 wraps a day number of 7 or more
// instead of reading past the names.
std::string LogDateLine(const DateTime& now) {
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
  if (!run.Logging()) return;
  LogRowLineInto(row, &run.log_line);
  LogLine(run, run.log_line);
}

void WriteLogNote(CheckerRun& run, const std::string& text) {
  std::string line = text;
  // The cast matters where char is signed: byte 0xB3 would be -77 there and count as a control
  // byte. A line break becomes "?" too, so a note stays one line.
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 32) c = '?';
  LogLine(run, line);
}

std::string StopReason(const CheckerRun& run, const Halt& halt) {
  if (halt.runtime_error) {
    std::string text = "runtime error " + std::to_string(halt.code);
    // The last failure lends its path only if its code is the one that halted the run. Otherwise
    // the text stops at the number rather than blame the wrong file.
    const Files::Failure& failure = run.p.files.last_failure();
    if (failure.code == halt.code && !failure.path.empty())
      text += " " + Doing(failure.operation) + " " + failure.path;
    return text;
  }
  switch (halt.code) {
    case kExitBreak: return "Ctrl-C";
    case ExitForSignal(kTerminateSignal): return "SIGTERM";
    case ExitForSignal(kHangUpSignal): return "SIGHUP";
    default:
      return "a failure (exit code " + std::to_string(halt.code) +
             ", the message on standard error)";
  }
}

void WriteLogStopped(CheckerRun& run, const Halt& halt) {
  if (!run.log.is_open()) return;
  std::string where = run.player_file.is_open()
                          ? " after " + GroupedNumber(run.player_index) + " of " +
                                GroupedNumber(run.records) + " players"
                          : " before the first player";
  Files& files = run.p.files;
  // The failure that stopped the run is what the report of its run-time
  // error names: a failed write of this line must not replace it.
  Files::Failure failure = files.last_failure();
  // StopReason reads the last failure before this line is written, so it still sees the one that
  // stopped the run. Close is inside as well, since it too can fail and replace that failure.
  Untested(files, [&] {
    WriteLogNote(run, "Run stopped: " + StopReason(run, halt) + where);
    files.Close(run.log);
  });
  files.RestoreFailure(failure);
  UnlockFile(run.p, run.log_name);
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
