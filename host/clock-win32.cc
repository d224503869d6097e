#include <windows.h>

#include "host/clock.h"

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

void SystemClock::SleepMs(int ms) { Sleep(static_cast<DWORD>(ms)); }

void FixedClock::SleepMs(int ms) {
  ++sleeps_;
  Sleep(static_cast<DWORD>(ms));
}

}  // namespace warden
