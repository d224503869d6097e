// The tests' clock: stopped at one date, its waits counted. In-process
// tests have nobody to wait for, so by default a wait passes at once; a
// test where another process acts between the polls asks for real waits.
#ifndef STATWARDEN_TESTS_TEST_CLOCK_H_
#define STATWARDEN_TESTS_TEST_CLOCK_H_

#include <cstdint>

#include "host/clock.h"

namespace warden {

class FixedClock : public Clock {
 public:
  explicit FixedClock(DateTime now) : now_(now) {}
  DateTime Now() override { return now_; }
  // The host's own: the name and presence caches compare it with the times
  // the file system gives the files, which no test can stop.
  int64_t NowNs() override { return host_.NowNs(); }
  void SleepMs(int ms) override {
    ++sleeps_;
    waited_ms_ += ms;
    if (real_waits_) host_.SleepMs(ms);
  }
  void set(DateTime now) { now_ = now; }
  void set_real_waits(bool real) { real_waits_ = real; }
  int sleeps() const { return sleeps_; }
  long waited_ms() const { return waited_ms_; }

 private:
  SystemClock host_;
  DateTime now_;
  bool real_waits_ = false;
  int sleeps_ = 0;
  long waited_ms_ = 0;
};

}  // namespace warden

#endif
