// LOGNOW.TXT, the game's daily news: the configured lines are appended
// never, once a day, or when a run lowered enough statistics.
#ifndef STATWARDEN_CHECKER_DAILY_NEWS_H_
#define STATWARDEN_CHECKER_DAILY_NEWS_H_

namespace warden {

struct CheckerRun;

void PostDailyNews(CheckerRun& run);

}  // namespace warden

#endif
