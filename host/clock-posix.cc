#include "host/clock.h"

#include <ctime>

namespace warden {

int UtcOffsetSeconds(const DateTime& local) {
  tm fields{};
  fields.tm_year = local.year - 1900;
  fields.tm_mon = local.month - 1;
  fields.tm_mday = local.day;
  fields.tm_hour = local.hour;
  fields.tm_min = local.minute;
  fields.tm_sec = local.second;
  fields.tm_isdst = -1;  // the zone's rules say whether it is summer time
  tm as_utc = fields;
  time_t moment = mktime(&fields);
  if (moment == static_cast<time_t>(-1)) return 0;
  return static_cast<int>(timegm(&as_utc) - moment);
}

namespace {
void Nap(int ms) {
  timespec t{ms / 1000, (ms % 1000) * 1000000L};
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
