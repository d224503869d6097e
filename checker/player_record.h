// One record of the game's PLAYER.DAT: 236 bytes, no header, record n at
// byte 236 * n. We use the fields below and carry every other byte through.
// Integers are little-endian int16; strings are counted.
//
//   offset width field
//        0   21  Name          at most 20 characters; may hold colour codes
//       21   51  SecondName    at most 50 characters
//       72    2  HitPoints
//       78    2  HitPointsMax
//      105    2  ForestFights
//      107    2  UserFights
//      117    2  Defense
//      119    2  Strength
//      121    2  Charm
//      127    2  Level         1 to 12
//      170    1  OnNow         non-zero while the player is in the game
//      210    2  Kids
#ifndef STATWARDEN_CHECKER_PLAYER_RECORD_H_
#define STATWARDEN_CHECKER_PLAYER_RECORD_H_

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "settings/settings_record.h"

namespace warden {

constexpr int kPlayerRecordSize = 236;

constexpr int kNameOffset = 0;
constexpr int kSecondNameOffset = 21;
constexpr int kHitPointsOffset = 72;
constexpr int kHitPointsMaxOffset = 78;
constexpr int kForestFightsOffset = 105;
constexpr int kUserFightsOffset = 107;
constexpr int kDefenseOffset = 117;
constexpr int kStrengthOffset = 119;
constexpr int kCharmOffset = 121;
constexpr int kLevelOffset = 127;
constexpr int kOnNowOffset = 170;
constexpr int kKidsOffset = 210;

// Where each statistic lives in the record (hit points: HitPointsMax).
int StatisticOffset(Statistic statistic);

struct PlayerRecord {
  std::array<uint8_t, kPlayerRecordSize> bytes{};

  std::string Name() const { return GetCounted(&bytes[kNameOffset], 20); }
  // The same bytes, in place in the record.
  std::string_view NameView() const {
    int length = std::min<int>(bytes[kNameOffset], 20);
    return std::string_view(reinterpret_cast<const char*>(&bytes[kNameOffset + 1]), length);
  }
  std::string SecondName() const { return GetCounted(&bytes[kSecondNameOffset], 50); }
  int16_t Level() const { return GetInt16(&bytes[kLevelOffset]); }
  bool OnNow() const { return bytes[kOnNowOffset] != 0; }
  // The game marks a deleted player by the name "X" until it purges the
  // record.
  bool IsDeleted() const { return bytes[kNameOffset] == 1 && bytes[kNameOffset + 1] == 'X'; }
  int16_t HitPoints() const { return GetInt16(&bytes[kHitPointsOffset]); }

  int16_t Get(Statistic statistic) const { return GetInt16(&bytes[StatisticOffset(statistic)]); }
  // Lowering hit points lowers HitPointsMax and sets HitPoints with it.
  void Set(Statistic statistic, int16_t value);
};

}  // namespace warden

#endif
