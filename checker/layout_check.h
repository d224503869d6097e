// Whether a player file is the game's at all. A GameDir pointed at another
// game, or a PLAYER.DAT of another version, or a file that turns to other
// bytes part of the way (a copy cut short and filled, a disk's damage),
// still splits into 236-byte records, and the checks would "correct"
// bytes that are no statistics, and list and log the rest as players in
// the game or exempt. So every read-ahead block of the walk (64 KB of
// whole records, 277) is held against the record layout before the walk
// reaches it: before the block's first row in the table and the log and
// its first write. A block that fails stops the run there; the blocks
// before it were the game's and their corrections stand.
//
// The rules, all from the layout of PLAYER.DAT (player_record.h) and what
// the game itself stores there:
// - Level is 1 to 12: the game has twelve levels.
// - Name is a counted string of 1 to 20 characters, each printable: no
//   control byte (below 32) and no DEL (127). CP437 glyphs (128-255) and
//   colour codes are the game's own.
// - SecondName has at most 50 characters, each printable; it may be empty.
// Nothing else is held against it: a cheater's huge values (up to 32767),
// a statistic below 0 (a 16-bit field that overflowed, or an editor's
// 65535, which the game reads as -1) and OnNow bytes pass, since they are
// what the checker is for.
//
// A block looks foreign when more than half of the records judged with it
// fail a rule. They are the 277 records that end with the block: the
// block itself, and when it is shorter (the last of the file) the records
// just before it that make up 277; in a file of fewer records, all of
// them. So the share is always of a whole block's worth where the file
// has one, and a few damaged records here and there, even the last of a
// file, never stop a run.
#ifndef STATWARDEN_CHECKER_LAYOUT_CHECK_H_
#define STATWARDEN_CHECKER_LAYOUT_CHECK_H_

#include <cstdint>
#include <string>
#include <vector>

#include "checker/player_record.h"

namespace warden {

enum LayoutRule { kRuleLevel, kRuleName, kRuleSecondName, kLayoutRuleCount };

// The rules a record breaks, one bit each (1 << LayoutRule); 0 when none.
// record is kPlayerRecordSize bytes.
int BrokenRules(const uint8_t* record);
inline int BrokenRules(const PlayerRecord& record) { return BrokenRules(record.bytes.data()); }

// The judge of one file's blocks, given in the order the walk reads them.
class LayoutJudge {
 public:
  // window: the records a whole block holds.
  explicit LayoutJudge(long window) : window_(window) {}
  // Holds the next count records of the file (count * kPlayerRecordSize
  // bytes) against the rules, with those before them that make up a
  // window; true when more than half of the window fail.
  bool Foreign(const uint8_t* records, long count);
  long judged() const { return static_cast<long>(recent_.size()); }
  long failed() const { return failed_; }
  // The records judged by the latest call: "#277 to #553".
  long first_judged() const { return seen_ - judged(); }
  // Of the latest call: "277 of 277 records have a level outside 1-12",
  // the rule most broken, and how many records break any rule when that
  // is more; after the file's first block, which records they are.
  std::string Reasons() const;

 private:
  long window_;
  long seen_ = 0;                // records of the file judged so far
  std::vector<uint8_t> recent_;  // the rules each of the latest window records breaks
  long failed_ = 0;
  long broken_[kLayoutRuleCount] = {};
};

// A count with commas between groups of three digits: "4,312".
std::string GroupedNumber(long n);

}  // namespace warden

#endif
