/*
 * Holds player records against three layout rules and decides whether the window ending with a
 * block is foreign. BrokenRules turns a record into bits; LayoutJudge keeps those bits for the
 * latest window and counts them afresh in each call of Foreign. Reasons words the counts that call
 * left.
 */
#include "checker/layout_check.h"

namespace warden {

namespace {

bool PrintableCounted(const uint8_t* at, int min_length, int max_length) {
  int length = at[0];
  // Checked before the loop, so a wrong length byte cannot lead it past the field.
  if (length < min_length || length > max_length) return false;
  for (int i = 1; i <= length; ++i)
    if (at[i] < 32 || at[i] == 127) return false;
  return true;
}

const char* const kRuleText[kLayoutRuleCount] = {
    "a level outside 1-12", "a name that is not 1 to 20 printable characters",
    "a second name that is not at most 50 printable characters"};

}  // namespace

int BrokenRules(const uint8_t* record) {
  int broken = 0;
  int level = GetInt16(record + kLevelOffset);
  if (level < 1 || level > kLevels) broken |= 1 << kRuleLevel;
  if (!PrintableCounted(record + kNameOffset, 1, 20)) broken |= 1 << kRuleName;
  if (!PrintableCounted(record + kSecondNameOffset, 0, 50)) broken |= 1 << kRuleSecondName;
  return broken;
}

bool LayoutJudge::Foreign(const uint8_t* records, long count) {
  for (long i = 0; i < count; ++i)
    recent_.push_back(static_cast<uint8_t>(BrokenRules(records + i * kPlayerRecordSize)));
  seen_ += count;
  // Drops the oldest: blocks of 277 and 100 leave records 100 to 376.
  if (static_cast<long>(recent_.size()) > window_)
    recent_.erase(recent_.begin(), recent_.end() - window_);
  failed_ = 0;
  for (long& n : broken_) n = 0;
  for (uint8_t broken : recent_) {
    if (broken) ++failed_;
    for (int rule = 0; rule < kLayoutRuleCount; ++rule)
      if (broken & (1 << rule)) ++broken_[rule];
  }
  // Doubling avoids a rounded half: of 277 records, 138 failures pass and 139 do not.
  return failed_ * 2 > judged();
}

std::string LayoutJudge::Reasons() const {
  int top = 0;
  // On a tie the earlier rule is named.
  for (int rule = 1; rule < kLayoutRuleCount; ++rule)
    if (broken_[rule] > broken_[top]) top = rule;
  std::string text = GroupedNumber(broken_[top]) + " of ";
  if (first_judged() == 0) text += GroupedNumber(judged()) + " records";
  else
    text += "the " + GroupedNumber(judged()) + " records #" + GroupedNumber(first_judged()) +
            " to #" + GroupedNumber(seen_ - 1);
  text += std::string(" have ") + kRuleText[top];
  // A record counts once in failed_, however many rules it breaks.
  if (failed_ > broken_[top])
    text += ", and " + GroupedNumber(failed_) + " break the layout in all";
  return text;
}

std::string GroupedNumber(long n) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  std::string text;
  for (size_t i = 0; i < digits.size(); ++i) {
    // For 4312 this holds at i = 1, with three digits left.
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return n < 0 ? "-" + text : text;
}

}  // namespace warden
