/*
 * Reads the violation log from start to end into a LogHistory, then answers from it with text
 * tables or with one JSON object. RunHistory builds a HistoryRun, which carries the name, the
 * log's path and the history from step to step. The reading and the tables run inside
 * Platform::Run, so a stop there comes back as an exit code. An empty name asks for the players
 * cut, any other for the cuts of that player. The JSON is sent after Platform::Run has returned,
 * so a failed read gets its object too.
 */
#include "checker/history_run.h"

#include "checker/log_history.h"
#include "checker/run_report.h"
#include "console/kept_console.h"
#include "console/pc_colours.h"
#include "host/cp437.h"
#include "platform/platform.h"
#include "settings/settings_file.h"
#include "support/color_text.h"
#include "support/json_writer.h"
#include "support/locks.h"

namespace warden {

namespace {

// A name typed on a UTF-8 terminal as the game stores names; one that is
// no UTF-8 is taken byte for byte.
std::string TypedAsCp437(const std::string& typed) {
  // ASCII is the same in both encodings, so only UTF-8 text with something beyond it is converted:
  // a typed é, the bytes C3 A9, becomes the single byte 82 hex.
  bool beyond_ascii = false;
  if (!IsUtf8(typed, false, &beyond_ascii) || !beyond_ascii) return typed;
  std::u32string lacking;
  return Utf8ToCp437(typed, &lacking);
}

// Holds the platform by reference, so the platform must outlive it.
struct HistoryRun {
  HistoryRun(Platform& platform, const std::string& typed, KeptConsole* kept)
      : p(platform), name(TypedAsCp437(typed)), report_to(kept), history(name) {}
  Platform& p;
  std::string name;  // CP437, as the log holds names
  // Null for the tables; otherwise the JSON goes to the console behind it.
  KeptConsole* report_to;
  // Built from the converted name, so it must stay declared after name: members are initialised in
  // the order of their declaration.
  LogHistory history;
  SettingsRecord settings;
  // Stays empty when the run stops before the settings are loaded; the JSON then gives null for
  // the log.
  std::string log_path;  // the host's
};

// Reads the whole log, holding its lock for the read alone.
void ReadLog(HistoryRun& run) {
  Platform& p = run.p;
  InitProgramDir(p, run.settings);
  LoadSettings(p, run.settings, false);
  std::string log = run.settings.LogPath() + "STATWRD.LOG";
  // Set before the log is looked for, so that the error line and the JSON can name a log that does
  // not exist.
  run.log_path = p.files.HostName(log);
  if (p.files.Look(log) != Files::Found::kFile) {
    p.Write("  The File: ");
    p.WriteGlyphs(log);
    p.WriteLn(" does not exist.");
    p.ErrorLine("no violation log " + run.log_path +
                (run.settings.LogEnabled() != 0
                     ? ": no run has logged yet"
                     : ": logging is off in the settings (ward-cfg, general settings)"));
    // Stops before the lock is taken, so a missing log leaves no lock to release.
    p.Stop();
  }
  LockFile(p, log, false);
  DosFile file;
  p.files.OpenText(file, log);
  while (!p.files.EndOfText(file)) run.history.Line(p.files.ReadLine(file));
  p.files.Close(file);
  UnlockFile(p, log);
  // Comes after the last line and before skipped() is read; the lock is already released, as the
  // rest needs only memory.
  run.history.End();
  for (const SkippedBlock& s : run.history.skipped())
    p.ErrorLine(run.log_path + ": the block at line " + std::to_string(s.line) +
                " cannot be read, " + s.why + "; skipped");
}

// Bit s stands for Statistic s: the value 5 has bits 0 and 2, giving the first and third names
// with a blank between. No bits give an empty string.
std::string StatisticNames(unsigned statistics) {
  std::string names;
  for (int s = 0; s < kStatisticCount; ++s)
    if (statistics & (1u << s))
      names += (names.empty() ? "" : " ") + StatisticName(static_cast<Statistic>(s));
  return names;
}

// A name of the log in 20 columns, on the left.
std::string NameColumn(const std::string& name) {
  // A name of 20 or more comes back whole, since a negative count of blanks must never reach the
  // string constructor.
  return name.size() >= 20 ? name : name + std::string(20 - name.size(), ' ');
}

void ShowOffenders(HistoryRun& run) {
  Platform& p = run.p;
  std::vector<Offender> offenders = run.history.Offenders();
  p.WriteGlyphs("Players cut in " + run.log_path + " (" + std::to_string(run.history.blocks()) +
                " runs read), repeat offenders first:");
  p.WriteLn();
  if (offenders.empty()) {
    p.WriteLn("  none");
    return;
  }
  p.TextColor(kWhite);
  p.WriteLn("  PLAYERS NAME         NIGHTS  FIRST       LAST        MOST OVER  STATISTICS");
  p.TextColor(kLightGray);
  for (const Offender& o : offenders) {
    // The widths follow the heading: 2 blanks, 20 for the name and 7 for the count end at column
    // 29, just where NIGHTS ends. Change the two together.
    p.WriteGlyphs("  " + NameColumn(o.name) + PadNumber(o.nights, 7) + "  " + NightText(o.first) +
                  "  " + NightText(o.last) + PadNumber(o.largest_excess, 11) + "  " +
                  StatisticNames(o.statistics));
    p.WriteLn();
  }
}

void ShowNights(HistoryRun& run) {
  Platform& p = run.p;
  const std::vector<LoggedCut>& cuts = run.history.cuts();
  // Handled first because front() below needs at least one cut. Finding none is an answer, not a
  // failure, so nothing stops here.
  if (cuts.empty()) {
    p.WriteGlyphs("No cut of " + run.name + " in " + run.log_path + " (" +
                  std::to_string(run.history.blocks()) + " runs read).");
    p.WriteLn();
    return;
  }
  // Shows the name as the log's first cut has it, not as it was typed.
  p.WriteGlyphs("Every cut of " + cuts.front().name + " in " + run.log_path + ":");
  p.WriteLn();
  p.TextColor(kWhite);
  p.WriteLn("  DATE        TIME      PN#  LEVEL  STATISTIC  BEFORE  ALLOWED");
  p.TextColor(kLightGray);
  for (const LoggedCut& c : cuts) {
    // The statistic's name is padded to 20 and then cut to the 9 columns of its heading, so a
    // longer one cannot push the numbers out of line.
    p.WriteGlyphs("  " + NightText(c.night) + "  " + TwoDigits(c.night.hour) + ":" +
                  TwoDigits(c.night.minute) + ":" + TwoDigits(c.night.second) +
                  PadNumber(c.player, 5) + PadNumber(c.level, 7) + "  " +
                  NameColumn(StatisticName(c.statistic)).substr(0, 9) + PadNumber(c.before, 8) +
                  PadNumber(c.allowed, 9));
    p.WriteLn();
  }
}

std::string IsoDate(const DateTime& night) {
  // The remainders bound the length: even with a minus sign on all three numbers, 13 characters
  // and the end byte fit in 16.
  char text[16];
  snprintf(text, sizeof text, "%04d-%02d-%02d", night.year % 10000, night.month % 100,
           night.day % 100);
  return text;
}

// The object, sent in pieces: a history of years of a large game is
// never held whole in memory.
void SendHistoryJson(HistoryRun& run, int exit_code) {
  Console& out = run.report_to->real();
  // Called after each entry of the long arrays, so the text held passes 64 KB by no more than the
  // last entry.
  auto send_some = [&](JsonWriter& json) {
    if (json.text().size() >= size_t{64} * 1024) out.Report(json.TakeText());
  };
  // After a failed read the object keeps its shape, but its list of players or cuts is empty.
  bool whole = exit_code == 0;
  JsonWriter json;
  json.BeginObject();
  WriteReportHead(json);
  json.Key("log");
  if (run.log_path.empty()) json.Null();
  else json.String(run.log_path);
  json.Key("runs_read");
  json.Int(run.history.blocks());
  json.Key("skipped");
  json.BeginArray();
  for (const SkippedBlock& s : run.history.skipped()) {
    json.BeginObject();
    json.Key("line");
    json.Int(s.line);
    json.Key("why");
    json.String(s.why);
    json.EndObject();
  }
  json.EndArray();
  // The two questions give different keys: "players" without a name, "name" and "cuts" with one.
  if (run.name.empty()) {
    json.Key("players");
    json.BeginArray();
    // A read that stopped lists nobody: a part of the log is no answer.
    for (const Offender& o : whole ? run.history.Offenders() : std::vector<Offender>()) {
      json.BeginObject();
      json.Key("name");
      // The log's names are CP437, while JSON text is UTF-8.
      json.String(Cp437ToUtf8(o.name));
      json.Key("nights");
      json.Int(o.nights);
      json.Key("first");
      json.String(IsoDate(o.first));
      json.Key("last");
      json.String(IsoDate(o.last));
      json.Key("statistics");
      json.BeginArray();
      for (int s = 0; s < kStatisticCount; ++s)
        if (o.statistics & (1u << s)) json.String(StatisticKey(static_cast<Statistic>(s)));
      json.EndArray();
      json.Key("largest_excess");
      json.Int(o.largest_excess);
      json.EndObject();
      send_some(json);
    }
    json.EndArray();
  } else {
    json.Key("name");
    json.String(Cp437ToUtf8(run.name));
    json.Key("cuts");
    json.BeginArray();
    for (const LoggedCut& c : whole ? run.history.cuts() : std::vector<LoggedCut>()) {
      json.BeginObject();
      json.Key("date");
      json.String(IsoDate(c.night));
      json.Key("time");
      json.String(TwoDigits(c.night.hour) + ":" + TwoDigits(c.night.minute) + ":" +
                  TwoDigits(c.night.second));
      json.Key("player");
      json.Int(c.player);
      json.Key("name");
      json.String(Cp437ToUtf8(c.name));
      json.Key("level");
      json.Int(c.level);
      json.Key("statistic");
      json.String(StatisticKey(c.statistic));
      json.Key("before");
      json.Int(c.before);
      json.Key("allowed");
      json.Int(c.allowed);
      json.EndObject();
      send_some(json);
    }
    json.EndArray();
  }
  WriteReportEnd(json, *run.report_to, {}, exit_code);
  json.EndObject();
  // Sends what is left since the last piece; a short history goes out whole here.
  out.Report(json.TakeText());
}

}  // namespace

int RunHistory(Platform& p, const std::string& name, KeptConsole* report_to) {
  HistoryRun run(p, name, report_to);
  int code = p.Run("statwrd", [&] {
    ReadLog(run);
    // The tables are for p's console, which in a JSON run is the kept one, so none are written.
    if (report_to) return;
    if (run.name.empty()) ShowOffenders(run);
    else ShowNights(run);
  });
  if (!report_to) return code;
  // Outside Platform::Run, so that it is reached after a stop as well, with the code that tells of
  // it.
  SendHistoryJson(run, code);
  return EndReport(*report_to, "statwrd", code);
}

}  // namespace warden
