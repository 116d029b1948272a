/*
 * Reads the system's monotonic and wall clocks and turns a local time into seconds or into text.
 */
#include "platform/base/Clock.h"

#include <cstdio>
#include <ctime>

namespace vostra {

double SystemClock::monotonicSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

LocalTime SystemClock::localTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return {local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(now.tv_nsec / 10'000'000)};
}

float secondsSinceMidnight(const LocalTime& time) {
  return static_cast<float>((time.hours * 60 + time.minutes) * 60 + time.seconds) +
         static_cast<float>(time.hundredths) / 100.0f;
}

std::string timeOfDay(const LocalTime& time) {
  // Rounding on one total lets the carry run through: 12:59:59.50 becomes 46800 and prints as
  // 13:00:00. The % 100 below holds the hours to two digits.
  int total = (time.hours * 60 + time.minutes) * 60 + time.seconds + (time.hundredths >= 50 ? 1 : 0);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", total / 3600 % 100, total / 60 % 60, total % 60);
  return text;
}

}  // namespace vostra
