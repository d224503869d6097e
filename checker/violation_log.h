// STATWRD.LOG: each run with logging on appends one dated block of boxes
// with a line for every row of its console table and the run's total.
#ifndef STATWARDEN_CHECKER_VIOLATION_LOG_H_
#define STATWARDEN_CHECKER_VIOLATION_LOG_H_

#include <string>

#include "host/clock.h"
#include "host/halt.h"

namespace warden {

struct CheckerRun;
struct TableRow;

// The date line of the block's header box.
std::string LogDateLine(const DateTime& now);

void WriteLogHeader(CheckerRun& run);
// The line of a row of the console's table, when the run logs.
void WriteLogRow(CheckerRun& run, const TableRow& row);
void WriteLogTotal(CheckerRun& run);
// A line of the run's own words between the entries (why it stopped);
// control bytes become "?".
void WriteLogNote(CheckerRun& run, const std::string& text);
// The closing line of a block that a stop cut short before its total, so
// the log says why it ends there: "Run stopped: Ctrl-C after 1,234 of
// 20,000 players". Written as far as the log still can be (a failure of
// the log itself is no new error), then the log is closed and unlocked.
// Nothing when the block is closed already.
void WriteLogStopped(CheckerRun& run, const Halt& halt);
// What ended a run, as that line says it: "Ctrl-C", "SIGTERM", "runtime
// error 101 writing /srv/bbs/logs/STATWRD.LOG", ...
std::string StopReason(const CheckerRun& run, const Halt& halt);

}  // namespace warden

#endif
