// The tests' clock: stopped at one date, its waits counted and not slept.
// An in-process test has nobody to wait for: a wait for a lock that only
// the test made passes at once. (The lock tests where another process
// acts between the polls have a clock of their own, support/locks_testing.h.)
#ifndef STATWARDEN_TESTS_TEST_CLOCK_H_
#define STATWARDEN_TESTS_TEST_CLOCK_H_

#include <cstdint>

#include "host/clock.h"

namespace warden {

class FixedClock : public Clock {
 public:
  explicit FixedClock(DateTime now) : now_(now) {}
  DateTime Now() override { return now_; }
  // The host's own: the name lookup and the kept template compare it with
  // the times the file system gives the files, which no test can stop.
  int64_t NowNs() override { return host_.NowNs() + skipped_ns_; }
  // Moves that clock on by ns at once: a test makes a check that is due
  // after a time come due now, without waiting for it.
  void SkipNs(int64_t ns) { skipped_ns_ += ns; }
  void SleepMs(int) override { ++sleeps_; }
  void set(DateTime now) { now_ = now; }
  int sleeps() const { return sleeps_; }

 private:
  SystemClock host_;
  DateTime now_;
  int sleeps_ = 0;
  int64_t skipped_ns_ = 0;
};

}  // namespace warden

#endif
