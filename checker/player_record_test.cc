/*
 * Checks that a deleted player is known by the exact name "X": lower case, a longer name or a
 * colour code before it does not count.
 */
#include "checker/player_record.h"

#include <gtest/gtest.h>

namespace warden {
namespace {

PlayerRecord Named(const std::string& name) {
  PlayerRecord record;
  PutCounted(&record.bytes[kNameOffset], 20, name);
  return record;
}

TEST(PlayerRecord, OnlyTheNameXIsDeleted) {
  struct Case {
    const char* name;
    bool deleted;
  } cases[] = {{"X", true}, {"x", false}, {"XY", false}, {"", false}, {"`2X", false}};
  for (const Case& c : cases) EXPECT_EQ(Named(c.name).IsDeleted(), c.deleted) << c.name;
}

}  // namespace
}  // namespace warden
