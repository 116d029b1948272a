#pragma once
// Time for the program: a monotonic clock for pauses and silence limits (so they end
// correctly across midnight) and the local time of day for what is shown and logged.

#include <string>

namespace vostra {

struct LocalTime {
  int hours = 0;       // 0 to 23
  int minutes = 0;     // 0 to 59
  int seconds = 0;     // 0 to 59
  int hundredths = 0;  // 0 to 99
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual double monotonicSeconds() = 0;
  virtual LocalTime localTime() = 0;
};

class SystemClock final : public Clock {
 public:
  double monotonicSeconds() override;
  LocalTime localTime() override;
};

// ((h * 60 + m) * 60 + s) + hundredths / 100.
float secondsSinceMidnight(const LocalTime& time);
// "hh:mm:ss", rounded to the nearest second; 23:59:59.50 and later give "24:00:00".
std::string timeOfDay(const LocalTime& time);

}  // namespace vostra
