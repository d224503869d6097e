#include "host/clock.h"

#include <ctime>

namespace warden {

namespace {
// Days from 1970-01-01 to a date of the proleptic Gregorian calendar, so
// that a time read as UTC needs no host call (timegm on POSIX,
// _mkgmtime on Windows).
int64_t DaysFromEpoch(int year, int month, int day) {
  year -= month <= 2;
  int64_t era = (year >= 0 ? year : year - 399) / 400;
  int64_t year_of_era = year - era * 400;
  int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}
}  // namespace

int UtcOffsetSeconds(const DateTime& local) {
  tm fields{};
  fields.tm_year = local.year - 1900;
  fields.tm_mon = local.month - 1;
  fields.tm_mday = local.day;
  fields.tm_hour = local.hour;
  fields.tm_min = local.minute;
  fields.tm_sec = local.second;
  fields.tm_isdst = -1;  // the zone's rules say whether it is summer time
  time_t moment = mktime(&fields);
  if (moment == static_cast<time_t>(-1)) return 0;
  int64_t as_utc = DaysFromEpoch(local.year, local.month, local.day) * 86400 +
                   int64_t{local.hour} * 3600 + int64_t{local.minute} * 60 + local.second;
  return static_cast<int>(as_utc - static_cast<int64_t>(moment));
}

}  // namespace warden
