// The warning a corrected player gets: the lines of WARNMSG.DAT that carry
// the statistic's selector digit, macros filled in, appended to the
// player's mail file mailN.dat in the game directory.
#ifndef STATWARDEN_CHECKER_WARNING_MAIL_H_
#define STATWARDEN_CHECKER_WARNING_MAIL_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "settings/settings_record.h"

namespace warden {

struct CheckerRun;

// The template's selector digit of a statistic: '1' hit points, '2'
// defense, '3' strength, '4' charm, '5' kids, '6' forest fights, '7' user
// fights.
char WarningSelector(Statistic statistic);

// What the macros of a template line can name: the player's level, and
// each statistic's value now and before its latest lowering in the run,
// indexed by Statistic.
struct WarningValues {
  int16_t level = 0;
  int16_t current[kStatisticCount] = {};
  int16_t previous[kStatisticCount] = {};
};

// A template line's text with "|V", "|L", "|O?" and "|C?" filled in.
std::string ExpandWarningText(std::string_view text, const WarningValues& values);

void WarnPlayer(CheckerRun& run, Statistic statistic);
void ComposeWarning(CheckerRun& run, char selector, const std::string& number);

}  // namespace warden

#endif
