#include "checker/table_row.h"

#include <charconv>
#include <string_view>

#include "checker/table_text.h"
#include "console/pc_colours.h"
#include "platform/platform.h"
#include "support/color_text.h"

namespace warden {

namespace {

constexpr int kNameColumns = 20;

// text right-aligned in columns (never cut), appended to out: PadText's
// and PadNumber's text, built in place.
void AppendPadded(std::string* out, std::string_view text, int columns) {
  if (static_cast<int>(text.size()) < columns) out->append(columns - text.size(), ' ');
  out->append(text);
}

void AppendNumber(std::string* out, long value, int columns) {
  char digits[24];
  char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  AppendPadded(out, std::string_view(digits, end - digits), columns);
}

// The text between the bars after the level: the mark, or the statistic
// with its value, then the maximum.
std::string_view MarkText(TableRow::Kind kind, bool console) {
  if (kind == TableRow::kExempt) return "  -*-       EXEMPT      -*-  ";
  return console ? "   -*-       ON_NOW      -*- " : "  -*-       ON_NOW      -*-  ";
}

void AppendRowText(std::string* out, const TableRow& row, bool console) {
  if (row.kind != TableRow::kLowered) {
    out->append(MarkText(row.kind, console));
    return;
  }
  out->append(StatisticLabel(row.statistic));
  AppendNumber(out, row.before, 5);
  out->append(kVertical);
  out->append("ALLOWED: ");
  AppendNumber(out, row.allowed, 5);
}

}  // namespace

void FillRow(TableRow* row, TableRow::Kind kind, long player_index, const PlayerRecord& player) {
  row->kind = kind;
  row->player_index = player_index;
  // The name's colour codes go (as StripColorCodes takes them), in the
  // row's own string: a row filled again allocates nothing.
  std::string_view name = player.NameView();
  row->name.clear();
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '`') {
      ++i;  // the code's second character goes too, whatever it is
      continue;
    }
    row->name.push_back(name[i]);
  }
  row->level = player.Level();
  row->statistic = kHitPoints;
  row->before = 0;
  row->allowed = 0;
}

TableRow MarkRow(TableRow::Kind kind, long player_index, const PlayerRecord& player) {
  TableRow row;
  FillRow(&row, kind, player_index, player);
  return row;
}

TableRow LoweredRow(long player_index, const PlayerRecord& player, Statistic statistic,
                    int16_t before, int16_t allowed) {
  TableRow row = MarkRow(TableRow::kLowered, player_index, player);
  row.statistic = statistic;
  row.before = before;
  row.allowed = allowed;
  return row;
}

void DrawTableRow(Platform& p, const TableRow& row, std::string* scratch) {
  std::string& piece = *scratch;
  if (row.kind != TableRow::kLowered) p.TextColor(kDarkGray);
  p.Write(" ");
  p.Write(kVertical);
  piece.assign("PN#: ");
  AppendNumber(&piece, row.player_index, 3);
  p.Write(piece);
  p.Write(kVertical);
  p.Write("NAME: ");
  // The name is the game's data: every byte of it is shown as its glyph.
  piece.clear();
  AppendPadded(&piece, row.name, kNameColumns);
  p.WriteGlyphs(piece);
  p.Write(kVertical);
  piece.assign("LEVEL: ");
  AppendNumber(&piece, row.level, 2);
  p.Write(piece);
  p.Write(kVertical);
  piece.clear();
  AppendRowText(&piece, row, true);
  p.Write(piece);
  p.Write(kVertical);
  p.WriteLn();
}

void DrawTableRow(Platform& p, const TableRow& row) {
  std::string scratch;
  DrawTableRow(p, row, &scratch);
}

void LogRowLineInto(const TableRow& row, std::string* line) {
  line->assign(" ");
  line->append(kVertical);
  line->append("PN#: ");
  AppendNumber(line, row.player_index, 3);
  line->append(kVertical);
  line->append("NAME: ");
  size_t name_at = line->size();
  AppendPadded(line, row.name, kNameColumns);
  for (size_t i = name_at; i < line->size(); ++i)
    if (static_cast<unsigned char>((*line)[i]) < 32) (*line)[i] = '?';
  line->append(kVertical);
  line->append("LEVEL: ");
  AppendNumber(line, row.level, 2);
  line->append(kVertical);
  AppendRowText(line, row, false);
  line->append(kVertical);
}

std::string LogRowLine(const TableRow& row) {
  std::string line;
  LogRowLineInto(row, &line);
  return line;
}

}  // namespace warden
