#include "checker/daily_news.h"

#include "checker/run_state.h"
#include "platform/platform.h"
#include "support/locks.h"

namespace warden {

namespace {

bool NewsDue(CheckerRun& run) {
  const SettingsRecord& s = run.settings;
  int16_t threshold = s.NewsThreshold();
  // Signed comparison: a count of 0 already meets a threshold of -5.
  if (threshold != 0) return run.violation_count >= threshold;
  // Once a day: any of the three parts of the date past the last run's.
  DateTime today = run.p.clock.Now();
  // With the clock set back from 10 March to 20 February, the greater day alone makes the news
  // due.
  return static_cast<uint16_t>(today.day) > s.LastRunDay() ||
         static_cast<uint16_t>(today.month) > s.LastRunMonth() ||
         static_cast<uint16_t>(today.year) > s.LastRunYear();
}

}  // namespace

void PostDailyNews(CheckerRun& run) {
  Platform& p = run.p;
  if (run.settings.NewsThreshold() == -1) return;
  std::string name = run.settings.GameDir() + "LOGNOW.TXT";
  LockFile(p, name, false);
  DosFile news;
  if (Untested(p.files, [&] { p.files.AppendText(news, name); }) != 0) {
    p.Write("  Unable to open/create file: ");
    p.WriteGlyphs(run.settings.GameDir());
    p.WriteLn("LOGNOW.TXT.");
    p.WriteLn("  Please correct and try again.");
    p.ReportFailure(
        "the news was not written and the run's date not saved; LOGNOW.TXT and the "
        "game directory must be writable by you");
    UnlockFile(p, name);
    p.Stop();
  }
  bool due = NewsDue(run);
  if (due) {
    // As a mail append: a lock the game took too is waited for, and the
    // file opened again.
    while (RetakeIfShared(p, name)) {
      p.files.Close(news);
      p.files.AppendText(news, name);
    }
    for (int i = 0; i < kNewsLineCount; ++i) {
      std::string line = run.settings.NewsLine(i);
      if (!line.empty()) p.files.WriteLine(news, line);
    }
  }
  p.files.Close(news);
  run.news_posted = due;
  UnlockFile(p, name);
}

}  // namespace warden
