/*
 * Judges records one at a time and keeps the counts that decide whether a file is foreign.
 * BrokenRules turns a record into a bit mask, Add spreads that mask over the counters, and Reasons
 * words the result from them.
 */
#include "checker/layout_check.h"

namespace warden {

namespace {

// The length is checked first, so the loop stays within the field. Bytes are unsigned, so 128-255
// pass.
bool PrintableCounted(const uint8_t* at, int min_length, int max_length) {
  int length = at[0];
  if (length < min_length || length > max_length) return false;
  for (int i = 1; i <= length; ++i)
    if (at[i] < 32 || at[i] == 127) return false;
  return true;
}

// Indexed by LayoutRule: keep the order of the enum.
const char* const kRuleText[kLayoutRuleCount] = {
    "a level outside 1-12", "a name that is not 1 to 20 printable characters",
    "a second name that is not at most 50 printable characters", "a statistic below 0"};

}  // namespace

int BrokenRules(const PlayerRecord& record) {
  int broken = 0;
  int level = record.Level();
  if (level < 1 || level > kLevels) broken |= 1 << kRuleLevel;
  if (!PrintableCounted(&record.bytes[kNameOffset], 1, 20)) broken |= 1 << kRuleName;
  if (!PrintableCounted(&record.bytes[kSecondNameOffset], 0, 50)) broken |= 1 << kRuleSecondName;
  for (int s = 0; s < kStatisticCount; ++s)
    if (record.Get(static_cast<Statistic>(s)) < 0) broken |= 1 << kRuleStatistic;
  return broken;
}

void LayoutTally::Add(const PlayerRecord& record) {
  ++looked_at_;
  int broken = BrokenRules(record);
  // A record that breaks three rules adds one here but one to each of three counters below.
  if (broken) ++failed_;
  for (int rule = 0; rule < kLayoutRuleCount; ++rule)
    if (broken & (1 << rule)) ++broken_[rule];
}

std::string LayoutTally::Reasons() const {
  // On a tie the earlier rule is named.
  int top = 0;
  for (int rule = 1; rule < kLayoutRuleCount; ++rule)
    if (broken_[rule] > broken_[top]) top = rule;
  std::string text = GroupedNumber(broken_[top]) + " of " + GroupedNumber(looked_at_) +
                     " records have " + kRuleText[top];
  if (failed_ > broken_[top])
    text += ", and " + GroupedNumber(failed_) + " break the layout in all";
  return text;
}

std::string GroupedNumber(long n) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  std::string text;
  for (size_t i = 0; i < digits.size(); ++i) {
    // For 1234567 a comma goes in at i = 1 and i = 4, where 6 and 3 digits are left.
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return n < 0 ? "-" + text : text;
}

}  // namespace warden
