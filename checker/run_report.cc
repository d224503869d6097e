/*
 * Turns a finished run into one JSON object, sends it to the real console and settles the exit
 * code. RunReportJson writes the shared head, the run's own members and the shared end, in that
 * order, into one JsonWriter; the head and the end expect the object to be open already.
 * SendReport then passes the text on, and EndReport adds the line end and checks whether the
 * writes worked. Names and console lines are converted from CP437 to UTF-8 on the way, while lines
 * for standard error only lose their line ends.
 */
#include "checker/run_report.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/dos_errors.h"
#include "host/cp437.h"
#include "host/exit_codes.h"
#include "support/json_writer.h"
#include "support/version.h"

namespace warden {

namespace {

// A lowered row leaves the switch and shares the final return, which also gives a value outside
// the enum a name.
const char* KindName(TableRow::Kind kind) {
  switch (kind) {
    case TableRow::kOnNow: return "on_now";
    case TableRow::kExempt: return "exempt";
    case TableRow::kLowered: break;
  }
  return "lowered";
}

std::string Chomped(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// What made the run end as it did, in one text: the run-time error's
// report and the lines for standard error (the program's name gone);
// or, for a run that says nothing there, what it showed.
std::string FailureText(const KeptConsole& console, const std::vector<std::string>& would_fail,
                        int exit_code) {
  // Text for standard error comes first; the exit code and the shown lines are consulted only when
  // there is none.
  std::string text = Chomped(console.reported());
  std::string prefix = "statwrd: ";
  for (const std::string& line : console.errors()) {
    std::string shown = Chomped(line);
    // Only a prefix at the very start goes, and only once: "statwrd: no file X" becomes "no file
    // X".
    if (shown.compare(0, prefix.size(), prefix) == 0) shown.erase(0, prefix.size());
    text += (text.empty() ? "" : "\n") + shown;
  }
  if (!text.empty()) return text;
  // Tested before the signal range, so a break keeps its own words even if its code lies above
  // kExitSignalBase.
  if (exit_code == kExitBreak) return "stopped by Ctrl-C";
  if (exit_code > kExitSignalBase)
    return "ended by signal " + std::to_string(exit_code - kExitSignalBase);
  // The first forecast failure is enough here, as the report lists them all under would_fail.
  if (!would_fail.empty()) return Cp437ToUtf8(would_fail.front());
  for (const std::string& line : console.lines())
    text += (text.empty() ? "" : "\n") + Cp437ToUtf8(line);
  return text.empty() ? "exit code " + std::to_string(exit_code) : text;
}

void Row(JsonWriter& json, const TableRow& row) {
  json.BeginObject();
  json.Key("player");
  json.Int(row.player_index);
  json.Key("name");
  json.String(Cp437ToUtf8(row.name));
  json.Key("level");
  json.Int(row.level);
  json.Key("kind");
  json.String(KindName(row.kind));
  // Other kinds leave these three keys out instead of writing null, so a reader has to look at
  // kind first.
  if (row.kind == TableRow::kLowered) {
    json.Key("statistic");
    json.String(StatisticKey(row.statistic));
    json.Key("before");
    json.Int(row.before);
    json.Key("allowed");
    json.Int(row.allowed);
  }
  json.EndObject();
}

void TextOrNull(JsonWriter& json, const std::string& text) {
  if (text.empty()) json.Null();
  else json.String(text);
}

}  // namespace

std::string IsoTime(const DateTime& t) {
  int offset = UtcOffsetSeconds(t);
  char sign = offset < 0 ? '-' : '+';
  // The sign is already kept, so the divisions work on a positive number: -12600 seconds gives
  // '-', then 3 hours and 210 % 60 = 30 minutes, "-03:30".
  if (offset < 0) offset = -offset;
  char text[48];
  snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", t.year, t.month, t.day,
           t.hour, t.minute, t.second, sign, offset / 3600, offset / 60 % 60);
  return text;
}

// Indexed by the enum's value, so the keys must stay in the order of Statistic.
const char* StatisticKey(Statistic statistic) {
  static const char* const kKeys[kStatisticCount] = {
      "hit_points", "strength", "defense", "charm", "kids", "forest_fights", "user_fights"};
  return kKeys[statistic];
}

std::string RunReportJson(const RunReport& report, int exit_code) {
  JsonWriter json;
  json.BeginObject();
  WriteReportHead(json);
  json.Key("dry_run");
  json.Bool(report.dry_run);
  json.Key("started");
  // A run that ended before its start time was set gives null here, not a made-up date.
  TextOrNull(json, report.started_set ? IsoTime(report.started) : "");
  json.Key("ended");
  json.String(IsoTime(report.ended));
  json.Key("installation_dir");
  TextOrNull(json, report.install_dir);
  json.Key("game_dir");
  TextOrNull(json, report.game_dir);
  json.Key("players");
  json.Int(report.players);
  json.Key("rows");
  json.BeginArray();
  for (const TableRow& row : report.rows) Row(json, row);
  json.EndArray();
  json.Key("total");
  json.Int(report.total);
  json.Key("news_posted");
  json.Bool(report.news_posted);
  json.Key("would_fail");
  json.BeginArray();
  for (const std::string& line : report.would_fail) json.String(Cp437ToUtf8(line));
  json.EndArray();
  WriteReportEnd(json, report.console, report.would_fail, exit_code);
  json.EndObject();
  return json.text();
}

void WriteReportHead(JsonWriter& json) {
  json.Key("schema");
  json.Int(kReportSchema);
  json.Key("program");
  json.String("statwrd");
  json.Key("version");
  json.String(kVersionNumber);
}

void WriteReportEnd(JsonWriter& json, const KeptConsole& console,
                    const std::vector<std::string>& would_fail, int exit_code) {
  json.Key("exit_code");
  json.Int(exit_code);
  json.Key("failure");
  // Null after exit 0 even if there were lines for standard error; those still appear under
  // errors.
  TextOrNull(json, exit_code == kExitOk ? "" : FailureText(console, would_fail, exit_code));
  json.Key("messages");
  json.BeginArray();
  for (const std::string& line : console.lines()) json.String(Cp437ToUtf8(line));
  json.EndArray();
  json.Key("errors");
  json.BeginArray();
  for (const std::string& line : console.errors()) json.String(Chomped(line));
  json.EndArray();
}

int SendReport(KeptConsole& kept, const std::string& json, const char* program, int exit_code) {
  kept.real().Report(json);
  return EndReport(kept, program, exit_code);
}

int EndReport(KeptConsole& kept, const char* program, int exit_code) {
  Console& out = kept.real();
  out.Report("\n");
  out.Finish();
  // Asked only after the line end and Finish, so that a failure in these last writes counts too.
  int err = out.WriteError();
  // Only a code up to kExitFailure can be replaced by a write error; a higher one says more about
  // the run and stays.
  if (err == 0 || exit_code > kExitFailure) return exit_code;
  if (err == EPIPE) return kExitBrokenPipe;
  out.ReportError(std::string(program) + ": cannot write " + out.DeviceName() + ": " +
                  strerror(err) + " (error " + std::to_string(kDosWriteError) + ")\n");
  return kDosWriteError;
}

}  // namespace warden
