/*
 * Runs the whole checker on scratch installations and compares LOGNOW.TXT with what the settings
 * call for. The first test walks a table of thresholds, dates and violation counts, with a new
 * installation for each case. The second changes the news lines and runs twice on one
 * installation, so the first run's text is still there for the second.
 */
#include "checker/daily_news.h"

#include <gtest/gtest.h>

#include "checker/checker_run.h"
#include "tests/installation.h"

namespace warden {
namespace {

const std::string kDefaultNews = std::string(32, ' ') +
                                 "`2-`0=`2-`0=`2-`0=`2- \r\n"
                                 "`%Police working for `0STATWARDEN `%were seen in town making arrests!\r\n";

TEST(DailyNews, WhenTheLinesAreWritten) {
  struct Case {
    const char* what;
    int threshold;
    int last_year, last_month, last_day;
    int today_month, today_day;
    int violations;
    const char* news;  // nullptr: no LOGNOW.TXT at all; "" an empty one; "*" the default lines
  } cases[] = {
      {"never", -1, 0, 0, 0, 12, 22, 5, nullptr},
      {"daily, never saved", 0, 0, 0, 0, 12, 22, 0, "*"},
      {"daily, second run of the day", 0, 2026, 12, 22, 12, 22, 4, ""},
      {"daily, across a year end", 0, 2026, 12, 31, 1, 1, 0, "*"},
      {"daily, clock set back", 0, 2026, 3, 10, 2, 20, 0, "*"},
      {"daily, clock set back in the month", 0, 2026, 12, 23, 12, 22, 0, ""},
      {"threshold not reached", 3, 0, 0, 0, 12, 22, 2, ""},
      {"threshold reached", 3, 0, 0, 0, 12, 22, 3, "*"},
      {"other negative", -5, 2026, 12, 22, 12, 22, 0, "*"},
  };
  for (const Case& c : cases) {
    // Made inside the loop, so that no LOGNOW.TXT from an earlier case can pass for this one's.
    Installation in;
    in.settings.SetNewsThreshold(static_cast<int16_t>(c.threshold));
    in.settings.SetLastRun(static_cast<uint16_t>(c.last_year), static_cast<uint16_t>(c.last_month),
                           static_cast<uint16_t>(c.last_day));
    in.WriteSettings();
    in.WriteTemplate("");
    // Each player is one hit point over the level's 50 and adds exactly one violation, so the size
    // of the list is the run's count.
    std::vector<TestPlayer> players(c.violations);
    for (auto& p : players) {
      p.name = "Over";
      p.hit_points_max = 51;
    }
    in.WritePlayers(players);
    DateTime today = TestDate();
    // The case in January is the one that crosses a year end, from 31 December 2026 to 1 January
    // 2027.
    today.year = c.today_month == 1 ? 2027 : 2026;
    today.month = c.today_month;
    today.day = c.today_day;
    in.clock().set(today);
    ASSERT_EQ(in.Run(), 0) << c.what << "\n" << in.Lines();
    std::string path = in.game() + "LOGNOW.TXT";
    if (!c.news) {
      // Never means that the file is not even created, unlike the cases that expect an empty one.
      EXPECT_FALSE(Exists(path)) << c.what;
      EXPECT_FALSE(Exists(in.game() + "LOGNOW.TXX")) << c.what;
    } else {
      EXPECT_EQ(ReadFile(path), std::string(c.news) == "*" ? kDefaultNews : c.news) << c.what;
    }
  }
}

TEST(DailyNews, EmptyLinesAreSkippedAndLongOnesWrittenWhole) {
  Installation in;
  in.settings.SetNewsThreshold(0);
  in.settings.SetNewsLine(0, "");
  in.settings.SetNewsLine(1, "");
  in.settings.SetNewsLine(2, std::string(255, 'w'));
  in.WriteSettings();
  in.WritePlayers({});
  ASSERT_EQ(in.Run(), 0);
  // The two empty lines leave no blank lines behind.
  EXPECT_EQ(ReadFile(in.game() + "LOGNOW.TXT"), std::string(255, 'w') + "\r\n");

  in.settings.SetNewsLine(2, "");
  in.WriteSettings();
  in.NewPlatform();
  ASSERT_EQ(in.Run(), 0);
  // With these lines all empty the second run appends nothing, and the text of the first must
  // survive.
  EXPECT_EQ(ReadFile(in.game() + "LOGNOW.TXT"), std::string(255, 'w') + "\r\n");
}

}  // namespace
}  // namespace warden
