// One row of the checker's table: what it says about a player, filled once,
// and its two forms, the console's (with its colours) and the violation
// log's line. The two differ where the table and the log always have: the
// ON_NOW mark sits one column further left on the console, and a control
// byte of the name is its glyph there but "?" in the log.
#ifndef STATWARDEN_CHECKER_TABLE_ROW_H_
#define STATWARDEN_CHECKER_TABLE_ROW_H_

#include <cstdint>
#include <string>

#include "checker/player_record.h"
#include "settings/settings_record.h"

namespace warden {

class Platform;

struct TableRow {
  enum Kind { kOnNow, kExempt, kLowered };

  Kind kind = kLowered;
  long player_index = 0;
  std::string name;  // colour codes gone, every other byte the game's
  int16_t level = 0;
  // For kLowered: the statistic, its value before and the maximum it was
  // lowered to.
  Statistic statistic = kHitPoints;
  int16_t before = 0;
  int16_t allowed = 0;
};

// *row filled as MarkRow's, in its own storage (the walk's one row).
void FillRow(TableRow* row, TableRow::Kind kind, long player_index, const PlayerRecord& player);
// The row of a player who is in the game now, or who is exempt.
TableRow MarkRow(TableRow::Kind kind, long player_index, const PlayerRecord& player);
// The row of one statistic lowered from before to allowed.
TableRow LoweredRow(long player_index, const PlayerRecord& player, Statistic statistic,
                    int16_t before, int16_t allowed);

// The row on the console. A mark row is drawn in dark grey and leaves
// that colour set: the caller writes the row's log line and then sets light
// grey back, so a log line that fails stops the run before anything more
// reaches the console.
void DrawTableRow(Platform& p, const TableRow& row);
// The same, its pieces built in *scratch (kept by the caller from row to
// row, so a row costs no allocation).
void DrawTableRow(Platform& p, const TableRow& row, std::string* scratch);
// The row as its line of STATWRD.LOG, without the line end. Bytes below
// 32 of the name become "?", so a name can neither split the log's lines
// nor end it with a Ctrl-Z.
std::string LogRowLine(const TableRow& row);
// The same line in *line, its storage reused.
void LogRowLineInto(const TableRow& row, std::string* line);

}  // namespace warden

#endif
