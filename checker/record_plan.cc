#include "checker/record_plan.h"

#include <algorithm>

#include "support/color_text.h"

namespace warden {

namespace {

unsigned char Upper(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// The counted string at `at` (at most capacity bytes), upper case, is wanted.
bool SameUpper(const uint8_t* at, int capacity, const std::string& wanted) {
  int length = std::min<int>(at[0], capacity);
  if (static_cast<size_t>(length) != wanted.size()) return false;
  for (int i = 0; i < length; ++i)
    if (Upper(at[1 + i]) != static_cast<unsigned char>(wanted[i])) return false;
  return true;
}

// The same, with the colour codes gone first: a "`" and the byte after it,
// whatever that is.
bool SameUpperWithoutCodes(const uint8_t* at, int capacity, const std::string& wanted) {
  int length = std::min<int>(at[0], capacity);
  size_t matched = 0;
  for (int i = 0; i < length; ++i) {
    unsigned char c = at[1 + i];
    if (c == '`') {
      ++i;
      continue;
    }
    if (matched == wanted.size() || Upper(c) != static_cast<unsigned char>(wanted[matched]))
      return false;
    ++matched;
  }
  return matched == wanted.size();
}

}  // namespace

void RecordPlanner::Prepare(const SettingsRecord& settings) {
  any_exempt_ = false;
  for (int i = 0; i < kExemptCount; ++i) {
    exempt_[i] = UpperCase(TrimTrailing(settings.ExemptPlayer(i)));
    any_exempt_ |= !exempt_[i].empty();
  }
  for (int s = 0; s < kStatisticCount; ++s) {
    Statistic statistic = static_cast<Statistic>(s);
    checked_[s] = settings.CheckFlag(statistic) == 1;
    for (int level = 1; level <= kLevels; ++level)
      maximum_[level - 1][s] = settings.Limit(level, ColumnOf(statistic));
  }
}

int RecordPlanner::ExemptMatches(const uint8_t* record) const {
  if (!any_exempt_) return 0;
  int matches = 0;
  for (const std::string& wanted : exempt_)
    if (!wanted.empty() && (SameUpper(record + kSecondNameOffset, 50, wanted) ||
                            SameUpperWithoutCodes(record + kNameOffset, 20, wanted)))
      ++matches;
  return matches;
}

void RecordPlanner::Plan(const uint8_t* record, RecordPlan* plan) const {
  bool deleted = record[kNameOffset] == 1 && record[kNameOffset + 1] == 'X';
  plan->on_now = record[kOnNowOffset] != 0;
  // Exempt rows are drawn whether the player is over or not, so the names
  // are compared for every record (while any entry is set).
  plan->exempt_rows = ExemptMatches(record);
  plan->eligible = !deleted && !plan->on_now && plan->exempt_rows == 0;
  plan->count = 0;
  if (!plan->eligible) return;
  // A level the game never gives (below 1, above 12) is checked against
  // the nearest row, so no record escapes the checks by an impossible level.
  int level = std::clamp<int>(GetInt16(record + kLevelOffset), 1, kLevels);
  const int16_t* maximum = maximum_[level - 1];
  for (int s = 0; s < kStatisticCount; ++s) {
    if (!checked_[s]) continue;
    Statistic statistic = static_cast<Statistic>(s);
    int16_t value = GetInt16(record + StatisticOffset(statistic));
    if (value > maximum[s]) plan->lowerings[plan->count++] = {statistic, value, maximum[s]};
  }
}

}  // namespace warden
