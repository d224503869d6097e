// STATWRD.LOG: each run with logging on appends one dated block of boxes
// with a line for every row of its console table and the run's total.
#ifndef STATWARDEN_CHECKER_VIOLATION_LOG_H_
#define STATWARDEN_CHECKER_VIOLATION_LOG_H_

#include <string>

#include "host/clock.h"
#include "settings/settings_record.h"

namespace warden {

struct CheckerRun;

struct LogEntryKind {
  enum Type { kOnNow, kExempt, kLowered } type;
  Statistic statistic = kHitPoints;  // for kLowered
};

// The date line of the block's header box.
std::string LogDateLine(const DateTime& now);
// The start of every entry line; bytes below 32 of the name become "?", so
// a name can neither split the log's lines nor end it with a Ctrl-Z.
std::string LogEntryPrefix(const CheckerRun& run);

void WriteLogHeader(CheckerRun& run);
void WriteLogEntry(CheckerRun& run, LogEntryKind kind);
void WriteLogTotal(CheckerRun& run);
// A line of the run's own words between the entries (why it stopped);
// control bytes become "?".
void WriteLogNote(CheckerRun& run, const std::string& text);

}  // namespace warden

#endif
