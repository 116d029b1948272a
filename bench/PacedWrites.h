#pragma once
// A writer that keeps its schedule, and what it says about how well it did. Write k is
// due at start + k x interval; the writer sleeps until about 200 us before that and spins
// the rest, because a sleep alone wakes up to several milliseconds late on a busy machine
// and the writer then catches up with writes back to back, lumping what should have come
// evenly. How late each write still was (from its due time to the moment it was issued)
// is kept, so that a run whose writer fell behind says so instead of blaming the reader.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <thread>
#include <vector>

namespace vostra::bench {

using PacingClock = std::chrono::steady_clock;

// How late the writes of a run were, in microseconds.
struct Lateness {
  std::size_t writes = 0;
  double medianUs = 0;
  double maxUs = 0;
  std::size_t laterThanInterval = 0;  // writes issued after the next one was already due
};

class WriteSchedule {
 public:
  static constexpr auto kSpin = std::chrono::microseconds(200);

  WriteSchedule(PacingClock::time_point start, std::chrono::duration<double> interval)
      : start_(start), interval_(interval) {
    lateUs_.reserve(1 << 16);
  }

  PacingClock::time_point due(std::size_t k) const {
    return start_ + std::chrono::duration_cast<PacingClock::duration>(interval_ * static_cast<double>(k));
  }

  // Returns at write k's due time (or at once when it is past) and records how late that is.
  void waitFor(std::size_t k) {
    const auto when = due(k);
    if (when - PacingClock::now() > kSpin + std::chrono::microseconds(100)) std::this_thread::sleep_until(when - kSpin);
    auto now = PacingClock::now();
    while (now < when) now = PacingClock::now();
    lateUs_.push_back(std::chrono::duration<double, std::micro>(now - when).count());
  }

  Lateness lateness() const {
    Lateness result;
    result.writes = lateUs_.size();
    if (lateUs_.empty()) return result;
    std::vector<double> sorted = lateUs_;
    std::sort(sorted.begin(), sorted.end());
    result.medianUs = sorted[sorted.size() / 2];
    result.maxUs = sorted.back();
    const double intervalUs = std::chrono::duration<double, std::micro>(interval_).count();
    result.laterThanInterval = static_cast<std::size_t>(
        sorted.end() - std::upper_bound(sorted.begin(), sorted.end(), intervalUs));
    return result;
  }

 private:
  PacingClock::time_point start_;
  std::chrono::duration<double> interval_;
  std::vector<double> lateUs_;
};

}  // namespace vostra::bench
