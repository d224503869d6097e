// The texts that the console table and the violation log both draw: the
// boxes' frames and the statistics' labels.
#ifndef STATWARDEN_CHECKER_TABLE_TEXT_H_
#define STATWARDEN_CHECKER_TABLE_TEXT_H_

#include <string>

#include "settings/settings_record.h"

namespace warden {

// The vertical line between the columns of a row.
inline constexpr char kVertical[] = "\xB3";

// The label of a statistic in the table and the log ("MAX_HIT: ").
const char* StatisticLabel(Statistic statistic);

// Frame lines of the table and the log.
std::string TopFrame();
std::string BottomFrame();

}  // namespace warden

#endif
