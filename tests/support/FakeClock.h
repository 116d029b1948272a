#pragma once
// A clock for tests: it moves only when told to, so that no test sleeps to see a pause.

#include "platform/base/Clock.h"

namespace vostra {

// A clock that moves only when told to; the local time moves with it.
class FakeClock final : public Clock {
 public:
  double monotonicSeconds() override { return now_; }
  LocalTime localTime() override;
  void advance(double seconds) { now_ += seconds; }
  // Sets the local time of day; the monotonic reading is unaffected.
  void setTimeOfDay(LocalTime time);

 private:
  double now_ = 1000.0;
  double dayOffset_ = 0.0;  // seconds since midnight at monotonic time now_ = 0
};

}  // namespace vostra
