// The one clock of a program: the date its logs and news carry, the wall
// clock as file timestamps see it (the name lookup and the kept template
// compare it with the files' own times), and the wait between lock polls.
// Behind one interface so that tests run at a fixed date and count their
// waits.
#ifndef STATWARDEN_HOST_CLOCK_H_
#define STATWARDEN_HOST_CLOCK_H_

#include <cstdint>

namespace warden {

struct DateTime {
  int year = 0, month = 0, day = 0;
  int day_of_week = 0;  // 0 is Sunday
  int hour = 0, minute = 0, second = 0;
};

// How far the local time given is ahead of UTC, in seconds, by the host's
// time zone rules (for a report's ISO 8601 times).
int UtcOffsetSeconds(const DateTime& local);

class Clock {
 public:
  virtual ~Clock() = default;
  // The local date and time.
  virtual DateTime Now() = 0;
  // Nanoseconds since 1970 in UTC, the scale of FileInfo's times.
  virtual int64_t NowNs() = 0;
  virtual void SleepMs(int ms) = 0;
};

class SystemClock : public Clock {
 public:
  DateTime Now() override;
  int64_t NowNs() override;
  void SleepMs(int ms) override;
};

}  // namespace warden

#endif
