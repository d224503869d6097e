#include <windows.h>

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
  return static_cast<int>(_mkgmtime(&as_utc) - moment);
}

DateTime SystemClock::Now() {
  SYSTEMTIME local;
  GetLocalTime(&local);
  DateTime d;
  d.year = local.wYear;
  d.month = local.wMonth;
  d.day = local.wDay;
  d.day_of_week = local.wDayOfWeek;  // 0 is Sunday here too
  d.hour = local.wHour;
  d.minute = local.wMinute;
  d.second = local.wSecond;
  return d;
}

int64_t SystemClock::NowNs() {
  FILETIME now;
  GetSystemTimePreciseAsFileTime(&now);
  int64_t ticks = (static_cast<int64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  return (ticks - 116444736000000000LL) * 100;  // 100 ns steps since 1601
}

void SystemClock::SleepMs(int ms) { Sleep(static_cast<DWORD>(ms)); }

}  // namespace warden
