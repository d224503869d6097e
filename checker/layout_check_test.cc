// The rules a record of the game keeps, and the share of records that
// makes a file foreign.
#include "checker/layout_check.h"

#include <gtest/gtest.h>

#include "tests/installation.h"

namespace warden {
namespace {

// The copy is bounded by the source alone, so bytes must not be longer than the record's 236.
PlayerRecord RecordOf(const std::string& bytes) {
  PlayerRecord r;
  std::copy(bytes.begin(), bytes.end(), r.bytes.begin());
  return r;
}

// The changes edit raw bytes at the record's offsets: 0 name, 21 second name, 78 hit points, 107
// user fights, 119 strength, 127 level, 210 kids. Each replace puts in as many bytes as it takes
// out, so later fields stay in place. In the last case every byte is 0xFF: level and statistics
// read as -1 and both lengths as 255, which sets the bits 1 + 2 + 4 + 8 = 15.
TEST(LayoutCheck, EachRuleOnItsOwn) {
  struct Case {
    const char* what;
    void (*change)(std::string&);
    int broken;
  } cases[] = {
      {"a player as the game writes one", [](std::string&) {}, 0},
      {"level 12", [](std::string& b) { PutLe16(b, 127, 12); }, 0},
      {"level 0", [](std::string& b) { PutLe16(b, 127, 0); }, 1 << kRuleLevel},
      {"level 13", [](std::string& b) { PutLe16(b, 127, 13); }, 1 << kRuleLevel},
      {"level -1", [](std::string& b) { PutLe16(b, 127, -1); }, 1 << kRuleLevel},
      {"colour codes and CP437 glyphs in a name",
       [](std::string& b) { b.replace(0, 8, "\x07`2Sir\x82\xFF"); }, 0},
      {"a name of 20", [](std::string& b) { b.replace(0, 21, "\x14" + std::string(20, 'n')); }, 0},
      {"an empty name", [](std::string& b) { b[0] = 0; }, 1 << kRuleName},
      {"a name of 21", [](std::string& b) { b[0] = 21; }, 1 << kRuleName},
      {"a control byte in a name", [](std::string& b) { b[2] = '\n'; }, 1 << kRuleName},
      {"DEL in a name", [](std::string& b) { b[1] = 127; }, 1 << kRuleName},
      {"an empty second name", [](std::string& b) { b[21] = 0; }, 0},
      {"a second name of 50",
       [](std::string& b) { b.replace(21, 51, "\x32" + std::string(50, 's')); }, 0},
      {"a second name of 51", [](std::string& b) { b[21] = 51; }, 1 << kRuleSecondName},
      {"a control byte in the second name", [](std::string& b) { b.replace(21, 3, "\x02s\x1A"); },
       1 << kRuleSecondName},
      {"a cheater's 32767", [](std::string& b) { PutLe16(b, 119, 32767); }, 0},
      {"hit points below 0", [](std::string& b) { PutLe16(b, 78, -1); }, 1 << kRuleStatistic},
      {"kids below 0", [](std::string& b) { PutLe16(b, 210, -5); }, 1 << kRuleStatistic},
      {"user fights below 0", [](std::string& b) { PutLe16(b, 107, -32768); }, 1 << kRuleStatistic},
      {"all four", [](std::string& b) { b = std::string(236, '\xFF'); }, 15},
  };
  TestPlayer player;
  player.name = "Bob";
  player.second_name = "bobby";
  // Every case changes a fresh copy of a valid player, so a bit that is set comes from that change
  // alone.
  for (const Case& c : cases) {
    std::string bytes = PlayerBytes(player);
    c.change(bytes);
    EXPECT_EQ(BrokenRules(RecordOf(bytes)), c.broken) << c.what;
  }
}

TEST(LayoutCheck, MoreThanATenthAndAtLeastTwentyRecords) {
  TestPlayer good;
  good.name = "Good";
  TestPlayer bad = good;
  bad.level = 99;
  struct Case {
    long looked_at, failed;
    bool foreign;
  } cases[] = {
      {19, 19, false},    // a small file is always checked
      {20, 20, true},     //
      {200, 20, false},   // exactly a tenth
      {199, 20, true},    //
      {1000, 19, false},  // fewer than 20
      {5, 0, false},
  };
  // The share is compared strictly: 20 failures give 200, which is not above 200 records but is
  // above 199. With 19 failures the minimum of 20 decides, however small the file.
  for (const Case& c : cases) {
    LayoutTally tally;
    // The failing records come first, but the tally just counts, so their order does not matter.
    for (long i = 0; i < c.looked_at; ++i)
      tally.Add(RecordOf(PlayerBytes(i < c.failed ? bad : good)));
    EXPECT_EQ(tally.looked_at(), c.looked_at);
    EXPECT_EQ(tally.failed(), c.failed);
    EXPECT_EQ(tally.LooksForeign(), c.foreign) << c.looked_at << " " << c.failed;
  }
}

TEST(LayoutCheck, TheReasonIsTheRuleMostBroken) {
  TestPlayer good;
  good.name = "Good";
  // Each of the two breaks exactly one rule, so the counts below can be added up by hand.
  TestPlayer level = good, name = good;
  level.level = 0;
  name.name = "";
  LayoutTally tally;
  // 4,312 + 688 = 5,000 records. All failures share one rule, so the text has no second part.
  for (int i = 0; i < 4312; ++i) tally.Add(RecordOf(PlayerBytes(level)));
  for (int i = 0; i < 688; ++i) tally.Add(RecordOf(PlayerBytes(good)));
  EXPECT_EQ(tally.Reasons(), "4,312 of 5,000 records have a level outside 1-12");
  // Now 5,012 records and 4,312 + 12 = 4,324 failures. That is more than the top rule's count, so
  // the total is added.
  for (int i = 0; i < 12; ++i) tally.Add(RecordOf(PlayerBytes(name)));
  EXPECT_EQ(tally.Reasons(),
            "4,312 of 5,012 records have a level outside 1-12, and 4,324 break the layout in all");
}

// The cases sit on both sides of a new group. 123456 must not begin with a comma, and the minus
// sign stands outside the grouping.
TEST(LayoutCheck, GroupedNumbers) {
  struct {
    long n;
    const char* text;
  } cases[] = {{0, "0"},         {999, "999"},        {1000, "1,000"},
               {4312, "4,312"},  {123456, "123,456"}, {1234567, "1,234,567"},
               {-4312, "-4,312"}};
  for (const auto& c : cases) EXPECT_EQ(GroupedNumber(c.n), c.text) << c.n;
}

}  // namespace
}  // namespace warden
