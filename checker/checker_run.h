// The checker: one pass over the game's player file that lowers every
// checked statistic over its level's maximum, with the table on the
// console, the warning mail, the violation log and the news.
#ifndef STATWARDEN_CHECKER_CHECKER_RUN_H_
#define STATWARDEN_CHECKER_CHECKER_RUN_H_

namespace warden {

class KeptConsole;
class Platform;

// The whole program; returns its exit code. A dry run first says that it
// changes nothing and ends with what the warning template would send.
// With report_to (the console p writes to, kept from the user: statwrd
// --json) nothing is drawn, and the run ends with its report as one JSON
// object on report_to's real console (run_report.h).
int RunChecker(Platform& p, bool dry_run = false, KeptConsole* report_to = nullptr);

}  // namespace warden

#endif
