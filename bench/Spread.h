#pragma once
// The least, median and most of a figure's repetitions: how every figure of the
// benchmarks is printed, so that a rerun shows whether it lands within the same spread.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace vostra::bench {

struct Spread {
  double min = 0, median = 0, max = 0;
  std::size_t count = 0;
};

inline Spread spreadOf(std::vector<double> values) {
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  return {values.front(), median, values.back(), n};
}

// "MIN MEDIAN MAX" with `format` for each ("%.2f"), as the key=value lines carry it.
inline std::string spreadText(const Spread& s, const char* format = "%.2f") {
  char text[128];
  const std::string three = std::string(format) + " " + format + " " + format;
  std::snprintf(text, sizeof text, three.c_str(), s.min, s.median, s.max);
  return text;
}

// The 95 % interval (Wilson's) of a share of `passed` in `trials`, in percent: the spread
// of a pass rate, within which a rerun of as many trials lands 19 times in 20.
inline Spread shareInterval(int passed, int trials) {
  if (trials <= 0) return {};
  const double n = trials, p = passed / n, z = 1.96;
  const double centre = (p + z * z / (2 * n)) / (1 + z * z / n);
  const double half = z * std::sqrt(p * (1 - p) / n + z * z / (4 * n * n)) / (1 + z * z / n);
  return {100 * std::max(0.0, centre - half), 100 * p, 100 * std::min(1.0, centre + half), static_cast<std::size_t>(trials)};
}

}  // namespace vostra::bench
