/*
 * Looks up a player's limits by a clamped level: level 0 uses row 1, level 99 row 12.
 */
#include "checker/run_state.h"

#include <algorithm>

namespace warden {

int CheckerRun::LimitLevel() const { return std::clamp<int>(player.Level(), 1, kLevels); }

int16_t CheckerRun::Maximum(Statistic statistic) const {
  return settings.Limit(LimitLevel(), ColumnOf(statistic));
}

}  // namespace warden
