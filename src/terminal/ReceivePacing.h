#pragma once
// When terminal mode looks at the serial line again after a look. While bytes stream in,
// each look should move a batch: the loop sleeps between looks (a key still wakes it at
// once) for as long as the bytes arriving meanwhile fill at most a quarter of the
// 512-byte queue, at least 2 ms and at most 40 ms. Each wake-up costs far more than the
// bytes it takes, so slow streams get the longest pause: at 1,920 B/s (19200 baud) it
// brings 77 bytes, and even a stream that jumps to 11,520 B/s (115,200 baud) in the
// middle of it brings 461, still within the queue. The first bytes after a wait, and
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
  static constexpr std::chrono::milliseconds kLongestPause{40};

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
