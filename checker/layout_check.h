// Whether a player file is the game's at all. A GameDir pointed at another
// game, or a PLAYER.DAT of another version, still splits into 236-byte
// records, and the checks would "correct" bytes that are no statistics.
// So before a run's first write, the records read so far are held against
// the record layout; when too many fail, nothing is written.
//
// The rules, all from the layout of PLAYER.DAT (player_record.h) and what
// the game itself stores there:
// - Level is 1 to 12: the game has twelve levels.
// - Name is a counted string of 1 to 20 characters, each printable: no
//   control byte (below 32) and no DEL (127). CP437 glyphs (128-255) and
//   colour codes are the game's own.
// - SecondName has at most 50 characters, each printable; it may be empty.
// - None of the seven checked statistics is below 0: the game counts them
//   up from 0 (hit points from 20), and a cheat that overflows them is
//   rare enough to stay below the share.
// Nothing else is held against it: a cheater's huge values (up to 32767)
// and OnNow bytes pass, since they are what the checker is for.
//
// A file looks foreign when more than 10% of the records looked at fail,
// and at least 20 of them do: so a small file (fewer than 20 records) is
// always checked as before, and a few odd records never stop a run.
#ifndef STATWARDEN_CHECKER_LAYOUT_CHECK_H_
#define STATWARDEN_CHECKER_LAYOUT_CHECK_H_

#include <string>

#include "checker/player_record.h"

namespace warden {

enum LayoutRule { kRuleLevel, kRuleName, kRuleSecondName, kRuleStatistic, kLayoutRuleCount };

// The rules a record breaks, one bit each (1 << LayoutRule); 0 when none.
int BrokenRules(const PlayerRecord& record);

class LayoutTally {
 public:
  void Add(const PlayerRecord& record);
  long looked_at() const { return looked_at_; }
  long failed() const { return failed_; }
  bool LooksForeign() const { return failed_ >= 20 && failed_ * 10 > looked_at_; }
  // "4,312 of 5,000 records have a level outside 1-12": the rule most
  // broken, and how many records break any rule when that is more.
  std::string Reasons() const;

 private:
  long looked_at_ = 0;
  long failed_ = 0;
  long broken_[kLayoutRuleCount] = {};
};

// A count with commas between groups of three digits: "4,312".
std::string GroupedNumber(long n);

}  // namespace warden

#endif
