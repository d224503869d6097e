// The rules a record of the game keeps, and the share of a block's records
// that makes it foreign.
#include "checker/layout_check.h"

#include <functional>
#include <vector>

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
      // A statistic below 0 is the game's field all the same: an overflow,
      // or an editor's 65535.
      {"strength 65535", [](std::string& b) { PutLe16(b, 119, -1); }, 0},
      {"hit points below 0", [](std::string& b) { PutLe16(b, 78, -1); }, 0},
      {"user fights -32768", [](std::string& b) { PutLe16(b, 107, -32768); }, 0},
      {"all three", [](std::string& b) { b = std::string(236, '\xFF'); }, 7},
  };
  TestPlayer player;
  player.name = "Bob";
  player.second_name = "bobby";
  for (const Case& c : cases) {
    std::string bytes = PlayerBytes(player);
    c.change(bytes);
    EXPECT_EQ(BrokenRules(RecordOf(bytes)), c.broken) << c.what;
  }
}

constexpr long kBlock = 277;  // the records of a 64 KB read-ahead block

// A file of records, each good or damaged (a level outside 1-12).
std::string FileOf(long records, const std::function<bool(long)>& damaged) {
  TestPlayer good;
  good.name = "Good";
  TestPlayer bad = good;
  bad.level = 99;
  std::string good_bytes = PlayerBytes(good), bad_bytes = PlayerBytes(bad);
  std::string file;
  file.reserve(records * kPlayerRecordSize);
  for (long i = 0; i < records; ++i) file += damaged(i) ? bad_bytes : good_bytes;
  return file;
}

const uint8_t* At(const std::string& file, long record) {
  return reinterpret_cast<const uint8_t*>(file.data()) + record * kPlayerRecordSize;
}

// The first record of the first block that the walk finds foreign, or -1.
long FirstForeignBlock(const std::string& file, LayoutJudge& judge) {
  long records = static_cast<long>(file.size()) / kPlayerRecordSize;
  for (long first = 0; first < records; first += kBlock)
    if (judge.Foreign(At(file, first), std::min(kBlock, records - first))) return first;
  return -1;
}

TEST(LayoutCheck, EveryBlockIsJudgedAndForeignIsMoreThanHalf) {
  struct Case {
    const char* what;
    long records;
    std::function<bool(long)> damaged;
    long foreign_at;  // -1: accepted
    long judged;      // of the last judgement
  } cases[] = {
      {"a clean file", 20000, [](long) { return false; }, -1, kBlock},
      {"277 good records, then damaged ones", 20000, [](long i) { return i >= kBlock; }, kBlock,
       kBlock},
      {"damaged from the start", 20000, [](long) { return true; }, 0, kBlock},
      {"28 damaged among the first 277", 20000, [](long i) { return i < 28; }, -1, kBlock},
      {"138 of the first block: not more than half", 600, [](long i) { return i < 138; }, -1,
       kBlock},
      {"139 of the first block", 600, [](long i) { return i < 139; }, 0, kBlock},
      {"the third block turns foreign", 2000, [](long i) { return i >= 2 * kBlock; }, 2 * kBlock,
       kBlock},
      // The last block is short: judged with the records before it that
      // make up 277.
      {"the last record of 278 damaged", 278, [](long i) { return i == 277; }, -1, kBlock},
      {"the last 100 of 377 damaged", 377, [](long i) { return i >= kBlock; }, -1, kBlock},
      {"the last 139 of 416 damaged", 416, [](long i) { return i >= kBlock; }, kBlock, kBlock},
      // A file smaller than a block is judged whole.
      {"20 damaged of 40", 40, [](long i) { return i < 20; }, -1, 40},
      {"20 damaged of 39", 39, [](long i) { return i < 20; }, 0, 39},
      {"one record, damaged", 1, [](long) { return true; }, 0, 1},
      {"one record, good", 1, [](long) { return false; }, -1, 1},
  };
  for (const Case& c : cases) {
    LayoutJudge judge(kBlock);
    EXPECT_EQ(FirstForeignBlock(FileOf(c.records, c.damaged), judge), c.foreign_at) << c.what;
    EXPECT_EQ(judge.judged(), c.judged) << c.what;
  }
  // 20 damaged records: foreign only in a file of fewer than 40.
  for (long records = 20; records < 200; ++records) {
    LayoutJudge judge(kBlock);
    long step = records / 20;
    std::string file = FileOf(records, [&](long i) { return i % step == 0 && i / step < 20; });
    EXPECT_EQ(FirstForeignBlock(file, judge), records < 40 ? 0 : -1) << records;
  }
}

// A tenth of the records damaged, every tenth one, in a file of every size
// from 1 to 200,000 records: never foreign. The blocks before a file's last
// are those of every longer file, so each size costs only its last block.
TEST(LayoutCheck, EveryTenthRecordDamagedInFilesOfEverySize) {
  constexpr long kMost = 200000;
  std::string file = FileOf(kMost, [](long i) { return i % 10 == 9; });
  std::vector<LayoutJudge> after_blocks{LayoutJudge(kBlock)};
  for (long first = 0; first + kBlock <= kMost; first += kBlock) {
    after_blocks.push_back(after_blocks.back());
    ASSERT_FALSE(after_blocks.back().Foreign(At(file, first), kBlock)) << first;
  }
  long refused = 0;
  for (long records = 1; records <= kMost; ++records) {
    long whole_blocks = (records - 1) / kBlock;
    LayoutJudge judge = after_blocks[whole_blocks];
    long first = whole_blocks * kBlock;
    if (judge.Foreign(At(file, first), records - first)) ++refused;
  }
  EXPECT_EQ(refused, 0);
}

TEST(LayoutCheck, TheReasonIsTheRuleMostBrokenAndWhere) {
  TestPlayer good;
  good.name = "Good";
  TestPlayer level = good, name = good;
  level.level = 0;
  name.name = "";
  std::string file;
  for (int i = 0; i < 200; ++i) file += PlayerBytes(level);
  for (int i = 0; i < 77; ++i) file += PlayerBytes(good);
  LayoutJudge judge(kBlock);
  EXPECT_TRUE(judge.Foreign(At(file, 0), kBlock));
  EXPECT_EQ(judge.Reasons(), "200 of 277 records have a level outside 1-12");
  file.replace(0, size_t{12} * kPlayerRecordSize, std::string());
  for (int i = 0; i < 12; ++i) file += PlayerBytes(name);
  LayoutJudge again(kBlock);
  EXPECT_TRUE(again.Foreign(At(file, 0), kBlock));
  EXPECT_EQ(again.Reasons(),
            "188 of 277 records have a level outside 1-12, and 200 break the layout in all");
  // A later block says which records it judged: with a short block, some
  // of the block before it.
  EXPECT_TRUE(again.Foreign(At(file, 0), 100));
  EXPECT_EQ(again.Reasons(),
            "188 of the 277 records #100 to #376 have a level outside 1-12, and 200 break the "
            "layout in all");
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
