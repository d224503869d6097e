/*
 * Ties each statistic to its place in the record, for reading and writing alike.
 */
#include "checker/player_record.h"

namespace warden {

int StatisticOffset(Statistic statistic) {
  // Indexed by Statistic, so the entries must keep the enum's order.
  static const int kOffsets[kStatisticCount] = {
      kHitPointsMaxOffset, kStrengthOffset, kDefenseOffset, kCharmOffset,
      kKidsOffset,         kForestFightsOffset, kUserFightsOffset};
  return kOffsets[statistic];
}

void PlayerRecord::Set(Statistic statistic, int16_t value) {
  PutInt16(&bytes[StatisticOffset(statistic)], value);
  if (statistic == kHitPoints) PutInt16(&bytes[kHitPointsOffset], value);
}

}  // namespace warden
