/*
 * Takes the local date, UTC nanoseconds and waiting from POSIX calls, in the clock interface's
 * units.
 */
#include "host/clock.h"

#include <ctime>

namespace warden {

namespace {
void Nap(int ms) {
  timespec t{ms / 1000, (ms % 1000) * 1000000L};
  // A signal ends nanosleep early with the unslept time left in t, so the loop waits out only the
  // rest.
  while (nanosleep(&t, &t) != 0) {
  }
}
}  // namespace

DateTime SystemClock::Now() {
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  DateTime d;
  d.year = local.tm_year + 1900;
  d.month = local.tm_mon + 1;
  d.day = local.tm_mday;
  d.day_of_week = local.tm_wday;
  d.hour = local.tm_hour;
  d.minute = local.tm_min;
  d.second = local.tm_sec;
  return d;
}

int64_t SystemClock::NowNs() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

void SystemClock::SleepMs(int ms) { Nap(ms); }

}  // namespace warden
