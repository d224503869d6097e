// What the walk decides about one player record, decided once from one
// copy of it: the rows it draws for the player (in the game now, exempt),
// whether the checks lower anything, and each statistic they lower with its
// value and maximum. The table's rows, the warnings, the log lines, the
// journal entry and the write-back all go by the one plan.
//
// A plan costs no copy of the record and no allocation: the fields are read
// where they lie (in the read-ahead block), the maxima and the checked
// flags come from a table made once a run, and the exempt entries are
// compared with the names in place, letter case aside.
#ifndef STATWARDEN_CHECKER_RECORD_PLAN_H_
#define STATWARDEN_CHECKER_RECORD_PLAN_H_

#include <cstdint>
#include <string>

#include "checker/player_record.h"
#include "settings/settings_record.h"

namespace warden {

// A statistic over its maximum that the record's checks lower.
struct Lowering {
  Statistic statistic;
  int16_t value;
  int16_t maximum;
};

struct RecordPlan {
  bool on_now = false;  // an ON_NOW row, deleted or not
  int exempt_rows = 0;  // an EXEMPT row for each exempt entry naming the player
  // Neither deleted, in the game nor exempt: the checks apply.
  bool eligible = false;
  // The statistics to lower, in check order: each check reads its own field
  // only, so the list is what the checks one after the other find. Empty
  // when the record is not eligible.
  int count = 0;
  Lowering lowerings[kStatisticCount] = {};

  bool Lowers() const { return count > 0; }
  // Whether the record gives any row at all.
  bool Shows() const { return on_now || exempt_rows > 0 || count > 0; }
};

// The settings a plan reads, in the form it reads them: made once a run.
class RecordPlanner {
 public:
  void Prepare(const SettingsRecord& settings);
  // The plan of the kPlayerRecordSize bytes at record.
  void Plan(const uint8_t* record, RecordPlan* plan) const;
  // How many exempt entries name the player of record.
  int ExemptMatches(const uint8_t* record) const;

 private:
  // The exempt entries as they are compared: upper case, trailing blanks
  // gone, one slot each. An entry that is blank names nobody: ten empty
  // slots must not exempt every player whose second name is empty.
  std::string exempt_[kExemptCount];
  bool any_exempt_ = false;
  bool checked_[kStatisticCount] = {};
  // The maximum of each statistic by level row (0 for level 1).
  int16_t maximum_[kLevels][kStatisticCount] = {};
};

}  // namespace warden

#endif
