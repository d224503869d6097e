// The checker: one pass over the game's player file that lowers every
// checked statistic over its level's maximum, with the table on the
// console, the warning mail, the violation log and the news.
#ifndef STATWARDEN_CHECKER_CHECKER_RUN_H_
#define STATWARDEN_CHECKER_CHECKER_RUN_H_

namespace warden {

class Platform;

// The whole program; returns its exit code.
int RunChecker(Platform& p);

}  // namespace warden

#endif
