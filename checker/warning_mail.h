// The warning a corrected player gets: the lines of WARNMSG.DAT that carry
// the statistic's selector digit, macros filled in, appended to the
// player's mail file mailN.dat in the game directory.
#ifndef STATWARDEN_CHECKER_WARNING_MAIL_H_
#define STATWARDEN_CHECKER_WARNING_MAIL_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "checker/warning_text.h"
#include "checker/write_forecast.h"
#include "settings/settings_record.h"

namespace warden {

struct CheckerRun;

// The template's selector digit of a statistic: '1' hit points, '2'
// defense, '3' strength, '4' charm, '5' kids, '6' forest fights, '7' user
// fights.
char WarningSelector(Statistic statistic);

// The selector a template line belongs to: its first character, or for an
// empty line the selector of the line above (0 for none).
char LineOwner(const std::string& line, char owner_above);

// The warning of the current player for statistic, its values as the
// record now holds them.
void WarnPlayer(CheckerRun& run, Statistic statistic, const WarningValues& values);
void ComposeWarning(CheckerRun& run, char selector, long number, const WarningValues& values);

// The end of a dry run: for each statistic, how often the run would lower
// it and how many template lines each warning would send (a statistic
// without lines is a warning nobody gets). Says whether the warnings the
// run would send find their template: one that is missing or unreadable
// while a warning is due is the real run's failure.
TemplateForecast ReportWarningTemplate(CheckerRun& run);

}  // namespace warden

#endif
