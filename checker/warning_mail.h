// The warning a corrected player gets: the lines of WARNMSG.DAT that carry
// the statistic's selector digit, macros filled in, appended to the
// player's mail file mailN.dat in the game directory.
#ifndef STATWARDEN_CHECKER_WARNING_MAIL_H_
#define STATWARDEN_CHECKER_WARNING_MAIL_H_

#include <string>
#include <string_view>

#include "settings/settings_record.h"

namespace warden {

struct CheckerRun;

// The template's selector digit of a statistic: '1' hit points, '2'
// defense, '3' strength, '4' charm, '5' kids, '6' forest fights, '7' user
// fights.
char WarningSelector(Statistic statistic);

// A template line's text with "|V", "|L", "|O?" and "|C?" filled in.
std::string ExpandWarningText(const CheckerRun& run, std::string_view text);

void WarnPlayer(CheckerRun& run, Statistic statistic);
void ComposeWarning(CheckerRun& run, char selector, const std::string& number);

}  // namespace warden

#endif
