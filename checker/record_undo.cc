#include "checker/record_undo.h"

#include "checker/player_record.h"

namespace warden {

namespace {

int16_t At(const std::string& record, int offset) {
  return GetInt16(reinterpret_cast<const uint8_t*>(record.data()) + offset);
}

void PutAt(std::string& record, int offset, int16_t value) {
  PutInt16(reinterpret_cast<uint8_t*>(record.data()) + offset, value);
}

}  // namespace

const char* StatisticWords(Statistic statistic) {
  static const char* const kLabels[kStatisticCount] = {
      "hit points", "strength", "defense", "charm", "kids", "forest fights", "user fights"};
  return kLabels[statistic];
}

RecordUndo UndoRecord(const std::string& before, const std::string& written,
                      const std::string& now) {
  RecordUndo undo;
  undo.record = now;
  // A slot the game gave to another player since holds none of this
  // player's statistics, whatever their values.
  if (now.compare(kNameOffset, 21, before, kNameOffset, 21) != 0) {
    undo.another_player = true;
    return undo;
  }
  for (int s = 0; s < kStatisticCount; ++s) {
    Statistic statistic = static_cast<Statistic>(s);
    int offset = StatisticOffset(statistic);
    int16_t was = At(before, offset), wrote = At(written, offset), is = At(now, offset);
    if (was == wrote || is == was) continue;
    if (is != wrote) {
      undo.kept.push_back(statistic);
      continue;
    }
    PutAt(undo.record, offset, was);
    undo.put_back.push_back(statistic);
    // The current hit points the lowering of the maximum set with it; the
    // game's own change of them since (a fight) stays.
    if (statistic == kHitPoints && At(now, kHitPointsOffset) == At(written, kHitPointsOffset))
      PutAt(undo.record, kHitPointsOffset, At(before, kHitPointsOffset));
  }
  return undo;
}

}  // namespace warden
