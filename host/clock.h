// The system clock and the millisecond wait, behind one interface so tests
// run at a fixed date.
#ifndef STATWARDEN_PLATFORM_CLOCK_H_
#define STATWARDEN_PLATFORM_CLOCK_H_

namespace warden {

struct DateTime {
  int year = 0, month = 0, day = 0;
  int day_of_week = 0;  // 0 is Sunday
  int hour = 0, minute = 0, second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime Now() = 0;
  virtual void SleepMs(int ms) = 0;
};

class SystemClock : public Clock {
 public:
  DateTime Now() override;
  void SleepMs(int ms) override;
};

// A clock stopped at one moment. Waits are real (other processes take part
// in the lock tests) but counted.
class FixedClock : public Clock {
 public:
  explicit FixedClock(DateTime now) : now_(now) {}
  DateTime Now() override { return now_; }
  void SleepMs(int ms) override;
  void set(DateTime now) { now_ = now; }
  int sleeps() const { return sleeps_; }

 private:
  DateTime now_;
  int sleeps_ = 0;
};

}  // namespace warden

#endif
