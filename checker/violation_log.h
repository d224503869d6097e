// STATWRD.LOG: each run with logging on appends one dated block of boxes
// with a line for every row of its console table and the run's total.
#ifndef STATWARDEN_CHECKER_VIOLATION_LOG_H_
#define STATWARDEN_CHECKER_VIOLATION_LOG_H_

#include <string>

#include "host/clock.h"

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

}  // namespace warden

#endif
