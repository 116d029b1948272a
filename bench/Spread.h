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

// The 95 % interval (Wilson's) of the rate behind a share of `passed` in `trials`, in
// percent; the median is the share itself.
inline Spread shareInterval(int passed, int trials) {
  if (trials <= 0) return {};
  const double n = trials, p = passed / n, z = 1.96;
  const double centre = (p + z * z / (2 * n)) / (1 + z * z / n);
  const double half = z * std::sqrt(p * (1 - p) / n + z * z / (4 * n * n)) / (1 + z * z / n);
  return {100 * std::max(0.0, centre - half), 100 * p, 100 * std::min(1.0, centre + half), static_cast<std::size_t>(trials)};
}

// The shares, in percent, that a rerun of as many trials gives 19 times in 20: the
// central 95 % of the passes predicted from this run (beta-binomial, from a uniform
// prior on the rate). It is the spread a rerun is held to; with ten trials it is wide,
// because ten trials tell a share only roughly.
inline Spread rerunRange(int passed, int trials) {
  if (trials <= 0) return {};
  const double a = passed + 1, b = trials - passed + 1, n = trials;
  auto logBeta = [](double x, double y) { return std::lgamma(x) + std::lgamma(y) - std::lgamma(x + y); };
  int least = -1, most = trials;
  double sum = 0;
  for (int k = 0; k <= trials; ++k) {
    sum += std::exp(std::lgamma(n + 1) - std::lgamma(k + 1.0) - std::lgamma(n - k + 1) + logBeta(k + a, n - k + b) -
                    logBeta(a, b));
    if (least < 0 && sum >= 0.025) least = k;
    if (sum >= 0.975) {
      most = k;
      break;
    }
  }
  return {100.0 * least / trials, 100.0 * passed / trials, 100.0 * most / trials, static_cast<std::size_t>(trials)};
}

}  // namespace vostra::bench
