#include "checker/player_record.h"

#include <cstring>

#include <gtest/gtest.h>

#include "tests/installation.h"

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

TEST(PlayerRecord, OnlyTheNameXIsDeleted) {
  struct Case {
    const char* name;
    bool deleted;
  } cases[] = {{"X", true}, {"x", false}, {"XY", false}, {"", false}, {"`2X", false}};
  for (const Case& c : cases) EXPECT_EQ(Player(c.name, 1).IsDeleted(), c.deleted) << c.name;
}

}  // namespace
}  // namespace warden
