// statwrd --json: what a run did, as one JSON object on standard output
// in place of the table (docs/report.md is its schema). The run is the
// same in every other way: its files, its mail, its log, its news and its
// lines on standard error.
#ifndef STATWARDEN_CHECKER_RUN_REPORT_H_
#define STATWARDEN_CHECKER_RUN_REPORT_H_

#include <string>
#include <vector>

#include "checker/table_row.h"
#include "console/kept_console.h"
#include "host/clock.h"

namespace warden {

// The report's version: a script that reads it checks this first.
constexpr int kReportSchema = 1;

class JsonWriter;

struct RunReport {
  explicit RunReport(KeptConsole& kept) : console(kept) {}

  // The console the run wrote to: its messages, its lines for standard
  // error, and the real console the report goes to.
  KeptConsole& console;
  bool dry_run = false;
  DateTime started, ended;
  bool started_set = false;
  std::string install_dir, game_dir;  // host paths; empty until known
  long players = 0;                   // records the walk reached
  std::vector<TableRow> rows;         // as the table would show them
  long total = 0;
  bool news_posted = false;
  std::vector<std::string> would_fail;  // a dry run's, CP437 as the console has them
};

// "2026-12-22T14:05:09+01:00".
std::string IsoTime(const DateTime& local);
// The statistic as the report names it ("hit_points").
const char* StatisticKey(Statistic statistic);

// The whole object, for a run that ended with exit_code.
std::string RunReportJson(const RunReport& report, int exit_code);

// The members every report begins with (schema, program, version) and
// ends with: the exit code, the failure's text (null after exit 0), the
// console's messages and the lines for standard error.
void WriteReportHead(JsonWriter& json);
void WriteReportEnd(JsonWriter& json, const KeptConsole& console,
                    const std::vector<std::string>& would_fail, int exit_code);

// Writes a report and a line end to the kept console's real one, after the run.
// Returns the run's exit code, or what a failed write makes of it as it
// does for the table: 141 quietly for a reader gone, 101 with a line on
// standard error for another failure (a run that ended worse keeps its
// own code).
int SendReport(KeptConsole& kept, const std::string& json, const char* program, int exit_code);
// The same for a report sent in pieces (each with kept.real().Report):
// the line end and the verdict on the writes.
int EndReport(KeptConsole& kept, const char* program, int exit_code);

}  // namespace warden

#endif
