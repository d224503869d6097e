// Every player's record over time, read back from STATWRD.LOG: the blocks
// our runs append (a dated head, a line for each row of the table, the
// total), fed one line at a time so that a log of years is never held
// whole. A block that is not in that form is named and skipped, never
// guessed at.
#ifndef STATWARDEN_CHECKER_LOG_HISTORY_H_
#define STATWARDEN_CHECKER_LOG_HISTORY_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/clock.h"
#include "settings/settings_record.h"

namespace warden {

// One lowered statistic as the log has it, with the night of its block.
struct LoggedCut {
  DateTime night;
  long player = 0;
  std::string name;  // as logged: colour codes gone, control bytes "?"
  int level = 0;
  Statistic statistic = kHitPoints;
  int before = 0, allowed = 0;
};

// A player the log shows cut, over all its readable blocks.
struct Offender {
  std::string name;
  long nights = 0;  // dates with a cut
  DateTime first, last;
  unsigned statistics = 0;  // bit s for Statistic s
  int largest_excess = 0;   // before - allowed, the most of any cut
  int64_t counted = -1;     // the latest night counted in nights (NightKey)
};

struct SkippedBlock {
  long line = 0;  // where it begins, counted from 1
  std::string why;
};

class LogHistory {
 public:
  // With a name (as typed, CP437), only that player's cuts are kept, one
  // by one; without, each player's sums.
  explicit LogHistory(const std::string& name = "");

  void Line(std::string_view line);  // without its line end
  void End();                        // after the last line

  // Repeat offenders first: most nights, then the latest, then by name.
  std::vector<Offender> Offenders() const;
  const std::vector<LoggedCut>& cuts() const { return cuts_; }
  const std::vector<SkippedBlock>& skipped() const { return skipped_; }
  long blocks() const { return blocks_; }  // read whole

 private:
  void Consume(std::string_view line, long number);
  void Begin(long line, std::string_view date_line);
  void Fail(const std::string& why);
  void FinishBlock();
  void FlushStray();
  void Commit();

  std::string wanted_;  // upper case, trailing blanks gone
  long line_number_ = 0;
  // A top frame just read: the head of a new block when the date line
  // follows it, else a line of the block being read.
  bool top_pending_ = false;
  long top_line_ = 0;
  // The block being read: where it began, the line of it expected next,
  // its night, its lowered rows, and why it cannot be read, once known.
  bool open_ = false;
  long block_line_ = 0;
  enum Part { kHeadEnd, kHeadingTop, kHeading, kHeadingEnd, kBody, kTotal, kTotalEnd };
  Part part_ = kHeadEnd;
  std::string why_;
  DateTime night_;
  std::vector<LoggedCut> block_;
  bool totalled_ = false;
  long total_ = 0;
  // Lines outside any block since the first of them.
  bool stray_ = false;
  long stray_line_ = 0;

  std::vector<LoggedCut> cuts_;
  std::unordered_map<std::string, Offender> offenders_;
  std::vector<SkippedBlock> skipped_;
  long blocks_ = 0;
};

// A night as the table shows it: "12/22/2026"; and as a sort key.
std::string NightText(const DateTime& night);
int64_t NightKey(const DateTime& night);  // the date alone, yyyymmdd
// "MAX_HIT", the table's label without its colon.
std::string StatisticName(Statistic statistic);

}  // namespace warden

#endif
