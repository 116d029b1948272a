#pragma once
// When terminal mode looks at the serial line again after a look. While bytes stream in,
// each look should move a batch: the loop sleeps between looks (a key still wakes it at
// once) for as long as the bytes arriving meanwhile fill at most a quarter of the
// 512-byte queue, at least 2 ms and never longer than the 20 ms between two paints, which
// is when they would be shown anyway. At the rates of a serial line (at most 11,520 B/s)
// the queue therefore never comes near overflowing. The first bytes after a wait, and
// bytes too fast for the shortest pause (above 64,000 B/s), are looked for as they come.
// A look that finds nothing after the longest pause ends the stream: the loop then sleeps
// until a key or a byte comes, with no time limit.

#include <chrono>

namespace vostra {

struct NextLook {
  bool onArrival = true;               // wait on the line: the next byte ends the sleep
  std::chrono::milliseconds pause{0};  // otherwise leave the line alone this long
  friend bool operator==(const NextLook&, const NextLook&) = default;
};

class ReceivePacing {
 public:
  static constexpr std::chrono::milliseconds kShortestPause{2};
  static constexpr std::chrono::milliseconds kLongestPause{20};

  // A look at `now` (monotonic seconds) moved `bytes` into the queue.
  NextLook afterLook(int bytes, double now);

 private:
  NextLook pause(std::chrono::milliseconds length);
  NextLook onArrival();
  NextLook stop();

  bool streaming_ = false;  // bytes came at the last look: this one can measure the rate
  std::chrono::milliseconds pause_{0};  // the last pause; 0 after a wait on the line
  double previousLook_ = 0;
};

}  // namespace vostra
