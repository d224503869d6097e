/*
 * Fills a table row from a player record and renders it for the console or the log. MarkRow sets
 * the fields common to all kinds and LoweredRow adds the statistic to them. Both renderers take
 * the part after the level from RowText, whose flag picks the console's or the log's layout.
 */
#include "checker/table_row.h"

#include "checker/table_text.h"
#include "console/pc_colours.h"
#include "platform/platform.h"
#include "support/color_text.h"

namespace warden {

namespace {

constexpr int kNameColumns = 20;

// The text between the bars after the level: the mark, or the statistic
// with its value, then the maximum.
std::string MarkText(TableRow::Kind kind, bool console) {
  // Every mark is 29 columns wide, the same as a lowered row's text (9 + 5 + 1 + 9 + 5), so the
  // closing bar lines up.
  if (kind == TableRow::kExempt) return "  -*-       EXEMPT      -*-  ";
  return console ? "   -*-       ON_NOW      -*- " : "  -*-       ON_NOW      -*-  ";
}

std::string LoweredText(const TableRow& row) {
  return StatisticLabel(row.statistic) + PadNumber(row.before, 5) + kVertical +
         "ALLOWED: " + PadNumber(row.allowed, 5);
}

std::string RowText(const TableRow& row, bool console) {
  return row.kind == TableRow::kLowered ? LoweredText(row) : MarkText(row.kind, console);
}

}  // namespace

TableRow MarkRow(TableRow::Kind kind, long player_index, const PlayerRecord& player) {
  TableRow row;
  row.kind = kind;
  row.player_index = player_index;
  // Stripped before padding, so that colour codes do not take up columns of the name.
  row.name = StripColorCodes(player.Name());
  // The level as stored, not the clamped one used for the limits: -5 is shown as -5.
  row.level = player.Level();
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

void DrawTableRow(Platform& p, const TableRow& row) {
  if (row.kind != TableRow::kLowered) p.TextColor(kDarkGray);
  p.Write(" ");
  p.Write(kVertical);
  p.Write("PN#: " + PadNumber(row.player_index, 3));
  p.Write(kVertical);
  p.Write("NAME: ");
  // The name is the game's data: every byte of it is shown as its glyph.
  p.WriteGlyphs(PadText(row.name, kNameColumns));
  p.Write(kVertical);
  p.Write("LEVEL: " + PadNumber(row.level, 2));
  p.Write(kVertical);
  p.Write(RowText(row, true));
  p.Write(kVertical);
  p.WriteLn();
}

std::string LogRowLine(const TableRow& row) {
  std::string name = row.name;
  // The cast matters where char is signed: without it bytes 128-255 would be negative and turn
  // into "?" too. The loop works on a copy, so the row keeps its name.
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 32) c = '?';
  return std::string(" ") + kVertical + "PN#: " + PadNumber(row.player_index, 3) + kVertical +
         "NAME: " + PadText(name, kNameColumns) + kVertical + "LEVEL: " + PadNumber(row.level, 2) +
         kVertical + RowText(row, false) + kVertical;
}

}  // namespace warden
