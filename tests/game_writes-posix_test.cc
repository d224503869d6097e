// The game beside a long walk: it waits out the checker's player lock,
// takes it over as stale (the protocol's 0.45 s rule) and rewrites or cuts
// the player file while the checker still has those records read ahead.
// The stand-in game (tools/game_standin) runs as a process of its own, at
// a fixed point of the walk: the checker is held there until the game is
// done, as a walk on a slow disk would be.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "checker/checker_run.h"
#include "files/dos_errors.h"
#include "files/file_system.h"
#include "tests/faulty_file_system.h"
#include "tests/installation.h"

namespace warden {
namespace {

using Op = FaultyFileSystem::Op;

constexpr int kRecords = 400;  // more than one read-ahead block (277 records)
constexpr int kPause = 10;     // the write-back after which the game acts
// Bytes the stand-in counts its turns in (the checker never uses them).
constexpr int kCounterOffset = 212;
constexpr int kShadowOffset = 216;

uint32_t Get32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[at + i]);
  return v;
}

int16_t Get16(const std::string& bytes, size_t at) {
  return static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) |
                              (static_cast<uint8_t>(bytes[at + 1]) << 8));
}

std::string Record(const std::string& file, int index) {
  return file.substr(static_cast<size_t>(index) * 236, 236);
}

class GameWrites : public ::testing::Test {
 protected:
  void SetUp() override {
    in.TurnOnLogAndNews();
    in.WriteSettings();
    in.WriteTemplate("1hit points |OH to |CH\r\n");
    std::vector<TestPlayer> players(kRecords, Installation::Cheater());
    in.WritePlayers(players);
    before = ReadFile(in.game() + "PLAYER.DAT");
  }
  // Runs the checker; the game command runs to its end right after the
  // checker's kPause-th write-back, its output kept.
  int RunWithGame(const std::string& game_arguments) {
    std::string command = Emulated(GAME_STANDIN_BIN) + " " + game_arguments;
    auto writes = std::make_shared<int>(0);
    fs.after_call = [this, command, writes](Op op, const std::string&) {
      if (op != Op::kWriteAt || ++*writes != kPause) return;
      game_status = RunCommand(command, &game_output);
    };
    in.UseFileSystem(fs);
    return in.Run();
  }
  // What the stand-in says it did to each record.
  std::map<int, long> Turns() const {
    std::map<int, long> turns;
    std::istringstream lines(game_output);
    std::string word;
    int index = 0;
    long n = 0;
    while (lines >> word)
      if (word == "turns" && lines >> index >> n) turns[index] = n;
    return turns;
  }

  // The file systems outlive the installation's Files, which use them.
  PosixFileSystem posix{TestWatches()};
  FaultyFileSystem fs{posix};
  Installation in;
  std::string before;
  std::string game_output;
  int game_status = -1;
};

TEST_F(GameWrites, RecordsTheGameRewroteAheadOfTheWalkKeepEveryWrite) {
  // For 1.2 s the game rewrites records 20 to 59, all in the block the
  // checker read with record 0 and has not reached yet; the first 0.45 s
  // of it the game waits for the checker's lock and then takes it over.
  int code = RunWithGame(in.game() + " 1.2 0 20 40 7");
  ASSERT_EQ(game_status, 0) << game_output;
  EXPECT_EQ(code, 0) << in.Lines();
  std::map<int, long> turns = Turns();
  long total = 0;
  for (const auto& [index, n] : turns) total += n;
  ASSERT_GE(total, 20) << "the game made too few turns to tell: " << game_output;

  std::string after = ReadFile(in.game() + "PLAYER.DAT");
  ASSERT_EQ(after.size(), before.size());
  long lost = 0;
  for (int i = 0; i < kRecords; ++i) {
    std::string old = Record(before, i), now = Record(after, i);
    long made = turns.count(i) ? turns[i] : 0;
    // Every turn of the game is in the file: none was written over.
    long kept = static_cast<long>(Get32(now, kCounterOffset) - Get32(old, kCounterOffset));
    lost += made - kept;
    if (made > 0) {
      EXPECT_EQ(Get32(now, kShadowOffset), Get32(now, kCounterOffset)) << i;
    }
    // And the checker lowered the copy it wrote back: the game's 30000
    // too, since it read the record afresh.
    EXPECT_EQ(Get16(now, 78), 50) << i;
    EXPECT_EQ(Get16(now, 72), 50) << i;
  }
  EXPECT_EQ(lost, 0) << "game writes overwritten, of " << total;
  EXPECT_EQ(in.console().reported(), "");
}

TEST_F(GameWrites, AFileTheGameShortenedIsNeverWrittenPastItsEnd) {
  // The game cuts the file to 100 records while the checker, at record 10,
  // holds records up to 276 read ahead.
  int code = RunWithGame("--shorten " + in.game() + " 0 100");
  ASSERT_EQ(game_status, 0) << game_output;
  EXPECT_NE(game_output.find("taken over 1"), std::string::npos) << game_output;
  std::string after = ReadFile(in.game() + "PLAYER.DAT");
  EXPECT_EQ(after.size(), 100u * 236) << "the file grew back";
  // Records the file still holds are corrected; the first one past the
  // end is a read error, as it is to a reader of one record at a time.
  for (int i = 0; i < 100 && i * 236 < static_cast<int>(after.size()); ++i) {
    EXPECT_EQ(Get16(Record(after, i), 78), 50) << i;
  }
  EXPECT_EQ(code, kDosReadError);
  EXPECT_EQ(in.console().reported(), "Runtime error 100 at 0000:0000.\n");
  EXPECT_EQ(in.console().errors(), "statwrd: cannot read " + in.game() +
                                       "PLAYER.DAT: the file ends within a record (error 100)\n");
  // No warning went to a player the file no longer holds.
  EXPECT_FALSE(Exists(in.game() + "MAIL100.DAT"));
  EXPECT_TRUE(Exists(in.game() + "MAIL99.DAT"));
}

}  // namespace
}  // namespace warden
