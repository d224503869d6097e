// The checker: one pass over the game's player file that lowers every
// checked statistic over its level's maximum, with the table on the
// console, the warning mail, the violation log and the news.
#ifndef STATWARDEN_CHECKER_CHECKER_RUN_H_
#define STATWARDEN_CHECKER_CHECKER_RUN_H_

#include <cstdint>
#include <string>
#include <vector>

#include "checker/player_record.h"
#include "platform/files.h"
#include "settings/settings_record.h"

namespace warden {

class Platform;

constexpr char kVersion[] = "v1.5";

// What one run keeps while it walks the player file. The log and the mail
// read the current record and the run's counters from here.
struct CheckerRun {
  explicit CheckerRun(Platform& platform) : p(platform) {}

  Platform& p;
  SettingsRecord settings;
  PlayerRecord player;
  // Wider than the game's 16 bits so that a file of more than 32,767
  // players is walked whole.
  long player_index = 0;
  long violation_count = 0;
  // The value each statistic had before its latest lowering in this run.
  int16_t previous_value[kStatisticCount] = {};
  // The exempt entries, upper case and trimmed, one per slot.
  std::vector<std::string> exempt;
  bool any_exempt = false;
  DosFile player_file;
  DosFile log;
  std::string log_name;

  // The player's row of the level table. A level the game never gives
  // (below 1, above 12) is checked against the nearest row, so no record
  // escapes the checks by an impossible level.
  int LimitLevel() const;
  int16_t Maximum(Statistic statistic) const;
};

// The whole program; returns its exit code.
int RunChecker(Platform& p);

// The label of a statistic in the table and the log ("MAX_HIT: ").
const char* StatisticLabel(Statistic statistic);

// Frame lines of the table and the log.
std::string TopFrame();
std::string BottomFrame();

}  // namespace warden

#endif
