/*
 * Reads the Windows system time, as local calendar fields or as UTC nanoseconds since 1970, and
 * sleeps.
 */
#include <windows.h>

#include "host/clock.h"

#include <ctime>

namespace warden {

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
  // Widened before the shift, as shifting 32 bits by 32 is undefined.
  int64_t ticks = (static_cast<int64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  // The offset to 1970 comes off before scaling; present-day nanoseconds since 1601 would overflow
  // int64_t.
  return (ticks - 116444736000000000LL) * 100;  // 100 ns steps since 1601
}

void SystemClock::SleepMs(int ms) { Sleep(static_cast<DWORD>(ms)); }

}  // namespace warden
