// One row, both forms: the console's table and the violation log's line
// are drawn from the same TableRow and keep their own layouts.
#include "checker/table_row.h"

#include <cstring>

#include <gtest/gtest.h>

#include "console/pc_colours.h"
#include "tests/installation.h"
#include "tests/test_support.h"

namespace warden {
namespace {

PlayerRecord Player(const std::string& name, int level) {
  TestPlayer player;
  player.name = name;
  player.level = level;
  std::string bytes = PlayerBytes(player);
  PlayerRecord record;
  memcpy(record.bytes.data(), bytes.data(), record.bytes.size());
  return record;
}

TEST(TableRow, EachKindInBothLayouts) {
  // The name's colour codes are gone in both; its control byte is a glyph
  // on the console and "?" in the log.
  PlayerRecord ann = Player(
      "`2Ann\x01"
      "e",
      12);
  struct Case {
    TableRow row;
    const char* console;
    const char* log;
  } cases[] = {
      {LoweredRow(7, ann, kCharm, 3000, 60),
       " |PN#:   7|NAME:                Ann\x01"
       "e|LEVEL: 12|MAX_CHR:  3000|ALLOWED:    60|",
       " |PN#:   7|NAME:                Ann?e|LEVEL: 12|MAX_CHR:  3000|ALLOWED:    60|"},
      {MarkRow(TableRow::kOnNow, 1234, ann),
       " |PN#: 1234|NAME:                Ann\x01"
       "e|LEVEL: 12|   -*-       ON_NOW      -*- |",
       " |PN#: 1234|NAME:                Ann?e|LEVEL: 12|  -*-       ON_NOW      -*-  |"},
      {MarkRow(TableRow::kExempt, 0, ann),
       " |PN#:   0|NAME:                Ann\x01"
       "e|LEVEL: 12|  -*-       EXEMPT      -*-  |",
       " |PN#:   0|NAME:                Ann?e|LEVEL: 12|  -*-       EXEMPT      -*-  |"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    TestPlatform t(dir.path());
    t.platform.TextColor(kLightGray);
    DrawTableRow(t.platform, c.row);
    ASSERT_EQ(t.console.lines().size(), 1u);
    EXPECT_EQ(t.console.lines()[0], Box(c.console)) << c.log;
    EXPECT_EQ(LogRowLine(c.row), Box(c.log));
    // A lowered row keeps the table's light grey; a mark row is dark grey
    // and leaves it so for its caller to end.
    int colour = c.row.kind == TableRow::kLowered ? kLightGray : kDarkGray;
    EXPECT_EQ(t.console.screen().at(2, 1).fg(), colour) << c.log;
    EXPECT_EQ(t.console.TextColor(), colour) << c.log;
  }
}

TEST(TableRow, TheNameIsPaddedNeverCut) {
  PlayerRecord full = Player("ABCDEFGHIJKLMNOPQRST", 1);
  EXPECT_EQ(LogRowLine(MarkRow(TableRow::kExempt, 3, full)),
            Box(" |PN#:   3|NAME: ABCDEFGHIJKLMNOPQRST|LEVEL:  1|  -*-       EXEMPT      -*-  |"));
  PlayerRecord none = Player("", -5);
  EXPECT_EQ(LogRowLine(LoweredRow(3, none, kKids, 9, 5)),
            Box(" |PN#:   3|NAME:                     |LEVEL: -5|MAX_KDS:     9|ALLOWED:     5|"));
}

TEST(TableRow, ARowFilledAgainHoldsNothingOfTheOneBefore) {
  // The walk fills its one row for each record in place.
  TableRow row = LoweredRow(12345, Player("`4ABCDEFGHIJKLMNOPQRST", 99), kUserFights, 999, 5);
  FillRow(&row, TableRow::kExempt, 3, Player("`2Bo", 1));
  EXPECT_EQ(LogRowLine(row), LogRowLine(MarkRow(TableRow::kExempt, 3, Player("Bo", 1))));
  EXPECT_EQ(LogRowLine(row),
            Box(" |PN#:   3|NAME:                   Bo|LEVEL:  1|  -*-       EXEMPT      -*-  |"));
  // The log line built in a buffer that held a longer one.
  std::string line = std::string(200, 'x');
  LogRowLineInto(row, &line);
  EXPECT_EQ(line, LogRowLine(row));
}

}  // namespace
}  // namespace warden
