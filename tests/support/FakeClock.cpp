/*
 * Turns the hand-moved reading into a time of day through an offset, which setting the time
 * recomputes so that the reading itself stays put.
 */
#include "support/FakeClock.h"

#include <cmath>

namespace vostra {

LocalTime FakeClock::localTime() {
  double sinceMidnight = std::fmod(dayOffset_ + now_, 86400.0);
  if (sinceMidnight < 0) sinceMidnight += 86400.0;
  // The small addition keeps a value such as 28.999999999 from flooring to 28 centiseconds.
  auto centis = static_cast<long>(std::floor(sinceMidnight * 100.0 + 1e-6));
  return {static_cast<int>(centis / 360000), static_cast<int>(centis / 6000 % 60),
          static_cast<int>(centis / 100 % 60), static_cast<int>(centis % 100)};
}

void FakeClock::setTimeOfDay(LocalTime time) {
  dayOffset_ = static_cast<double>(secondsSinceMidnight(time)) - now_;
}

}  // namespace vostra
