/*
 * Checks how a LocalTime becomes text and seconds at the edges of rounding and midnight, and that
 * the fake clock's time of day moves with its monotonic time.
 */
#include <gtest/gtest.h>

#include "support/FakeClock.h"
#include "platform/base/Clock.h"

namespace vostra {
namespace {

TEST(TimeOfDay, RoundsToTheNearestSecondWithoutWrappingTheHour) {
  struct Case {
    LocalTime time;
    const char* text;
  };
  // The fourth field holds hundredths: 49 rounds down and 50 up. The carry runs on into the hours,
  // yet 23:59:59.50 gives 24:00:00 and not 00:00:00.
  const Case cases[] = {
      {{12, 0, 0, 49}, "12:00:00"}, {{12, 0, 0, 50}, "12:00:01"}, {{9, 59, 59, 60}, "10:00:00"},
      {{9, 5, 7, 0}, "09:05:07"},   {{23, 59, 59, 50}, "24:00:00"}, {{0, 0, 0, 0}, "00:00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(timeOfDay(c.time), c.text);
}

TEST(SecondsSinceMidnight, CountsHundredthsAndRestartsAtMidnight) {
  EXPECT_FLOAT_EQ(secondsSinceMidnight({1, 2, 3, 45}), 3723.45f);
  float before = secondsSinceMidnight({23, 59, 59, 99});
  float after = secondsSinceMidnight({0, 0, 0, 1});
  EXPECT_LT(after, before);
  EXPECT_LT(after - before, 0.0f) << "a pause measured across midnight by subtraction is negative";
}

TEST(FakeClock, LocalTimeFollowsTheMonotonicClock) {
  FakeClock clock;
  clock.setTimeOfDay({23, 59, 59, 0});
  // 1.5 s after 23:59:59.00 is 00:00:00.50, past midnight.
  clock.advance(1.5);
  LocalTime now = clock.localTime();
  EXPECT_EQ(now.hours, 0);
  EXPECT_EQ(now.seconds, 0);
  EXPECT_EQ(now.hundredths, 50);
}

}  // namespace
}  // namespace vostra
