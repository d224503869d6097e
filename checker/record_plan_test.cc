/*
 * Builds settings and player records in memory, has a RecordPlanner plan each record, and compares
 * the plan with the one expected. Settings gives every level a maximum that differs from the
 * others, so a lowering's maximum also shows which level row was looked up. Prepare has to come
 * before Plan, since the plan is made from what Prepare took out of the settings. The table of
 * cases covers who is eligible and what is lowered; the last test covers a check that is turned
 * off.
 */
#include "checker/record_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace warden {
namespace {

// Every statistic checked, each level's maximum 100 + level; the exempt
// entries as given (the rest blank).
SettingsRecord Settings(const std::vector<std::string>& exempt) {
  SettingsRecord settings;
  for (int s = 0; s < kStatisticCount; ++s) settings.CheckFlag(static_cast<Statistic>(s)) = 1;
  for (int level = 1; level <= kLevels; ++level)
    for (int c = 0; c < kLimitColumnCount; ++c)
      settings.SetLimit(level, static_cast<LimitColumn>(c), static_cast<int16_t>(100 + level));
  // The position in the list is the slot: {"kay", "", "KAY"} fills slots 0 and 2 and puts a blank
  // one between them.
  for (size_t i = 0; i < exempt.size(); ++i)
    settings.SetExemptPlayer(static_cast<int>(i), exempt[i]);
  return settings;
}

// The defaults of 10 lie under the smallest maximum, 101, so a case spells out only what matters
// to it. Cases fill the members by position, which makes their order part of every row in the
// table.
struct Player {
  std::string name, second;
  int16_t level = 1;
  int16_t hit_points_max = 10, strength = 10;
  bool on_now = false;
};

// Statistics not set here keep the value PlayerRecord starts with. The cases count on those being
// within the maxima, or extra lowerings would turn up.
PlayerRecord Record(const Player& player) {
  PlayerRecord record;
  PutCounted(&record.bytes[kNameOffset], 20, player.name);
  PutCounted(&record.bytes[kSecondNameOffset], 50, player.second);
  PutInt16(&record.bytes[kLevelOffset], player.level);
  record.Set(kHitPoints, player.hit_points_max);
  record.Set(kStrength, player.strength);
  record.bytes[kOnNowOffset] = player.on_now ? 1 : 0;
  return record;
}

// A player named X stands for a deleted record here. Level 40 expects 112, the maximum of the last
// level row, and level 3 expects 103.
TEST(RecordPlan, RowsEligibilityAndLowerings) {
  struct Case {
    const char* what;
    std::vector<std::string> exempt;
    Player player;
    bool on_now;
    int exempt_rows;
    bool eligible;
    std::vector<Lowering> lowerings;
  } cases[] = {
      {"clean", {}, {"Kay", "kay", 3}, false, 0, true, {}},
      {"over twice, in check order",
       {},
       {"Kay", "kay", 3, 500, 200},
       false,
       0,
       true,
       {{kHitPoints, 500, 103}, {kStrength, 200, 103}}},
      {"a level the game never gives takes the nearest row",
       {},
       {"Kay", "kay", 40, 500},
       false,
       0,
       true,
       {{kHitPoints, 500, 112}}},
      {"in the game now: a row, not lowered",
       {},
       {"Kay", "kay", 1, 500, 10, true},
       true,
       0,
       false,
       {}},
      {"deleted and in the game: the ON_NOW row all the same",
       {},
       {"X", "gone", 1, 500, 10, true},
       true,
       0,
       false,
       {}},
      {"deleted: nothing", {}, {"X", "gone", 1, 500}, false, 0, false, {}},
      {"exempt by the second name, any case, over or not",
       {"LANCE  "},
       {"`2Sir Lancelot", "Lance", 1},
       false,
       1,
       false,
       {}},
      {"exempt by the name without its colour codes, and over",
       {"sir lancelot"},
       {"`2Sir `0Lancelot", "lance", 1, 500},
       false,
       1,
       false,
       {}},
      {"two entries naming the player: two rows",
       {"kay", "", "KAY"},
       {"Kay", "other", 1},
       false,
       2,
       false,
       {}},
      {"blank entries name nobody, not even an empty second name",
       {"", "   "},
       {"Kay", "", 1, 500},
       false,
       0,
       true,
       {{kHitPoints, 500, 101}}},
      {"a name that only starts like the entry",
       {"Ka"},
       {"Kay", "Kayleigh", 1},
       false,
       0,
       true,
       {}},
  };
  for (const Case& c : cases) {
    RecordPlanner planner;
    planner.Prepare(Settings(c.exempt));
    RecordPlan plan;
    planner.Plan(Record(c.player).bytes.data(), &plan);
    EXPECT_EQ(plan.on_now, c.on_now) << c.what;
    EXPECT_EQ(plan.exempt_rows, c.exempt_rows) << c.what;
    EXPECT_EQ(plan.eligible, c.eligible) << c.what;
    // Stops the test on a wrong count, because the loop below would otherwise index past the end
    // of the expected list.
    ASSERT_EQ(plan.count, static_cast<int>(c.lowerings.size())) << c.what;
    for (int i = 0; i < plan.count; ++i) {
      EXPECT_EQ(plan.lowerings[i].statistic, c.lowerings[i].statistic) << c.what;
      EXPECT_EQ(plan.lowerings[i].value, c.lowerings[i].value) << c.what;
      EXPECT_EQ(plan.lowerings[i].maximum, c.lowerings[i].maximum) << c.what;
    }
    EXPECT_EQ(plan.Shows(), c.on_now || c.exempt_rows > 0 || !c.lowerings.empty()) << c.what;
  }
}

TEST(RecordPlan, AnUncheckedStatisticIsNotLowered) {
  SettingsRecord settings = Settings({});
  settings.CheckFlag(kHitPoints) = 0;
  RecordPlanner planner;
  planner.Prepare(settings);
  RecordPlan plan;
  // Both statistics are over 101, yet strength is expected at index 0: the list has no gap for the
  // unchecked hit points.
  planner.Plan(Record({"Kay", "kay", 1, 500, 500}).bytes.data(), &plan);
  ASSERT_EQ(plan.count, 1);
  EXPECT_EQ(plan.lowerings[0].statistic, kStrength);
}

}  // namespace
}  // namespace warden
