#include "terminal/ReceivePacing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>

namespace vostra {

void PrintTo(const NextLook& next, std::ostream* out) {
  if (next.onArrival)
    *out << "on arrival";
  else
    *out << "pause " << next.pause.count() << " ms";
}

namespace {

using std::chrono::milliseconds;

constexpr NextLook kOnArrival{};
constexpr NextLook pauseOf(int ms) { return {false, milliseconds(ms)}; }

struct Look {
  double at;  // seconds
  int bytes;
  NextLook next;
};

TEST(ReceivePacingTest, PausesGrowWhileLooksFindNothingThenTheLoopWaitsForBytes) {
  const Look looks[] = {
      {10.000, 0, kOnArrival},    // nothing streams: wait for a byte
      {11.000, 16, kOnArrival},   // the first bytes after a wait: the next look shows the rate
      {11.008, 16, pauseOf(40)},  // 2,000 B/s: the longest pause
      {11.048, 0, kOnArrival},    // twice the longest pause would be too long: wait again
      {12.000, 16, kOnArrival},
      {12.001, 32, pauseOf(4)},   // 32,000 B/s: a quarter of the queue in 4 ms
      {12.005, 0, pauseOf(8)},    {12.013, 0, pauseOf(16)}, {12.029, 0, pauseOf(32)},
      {12.061, 0, kOnArrival},
  };
  ReceivePacing pacing;
  for (const Look& look : looks) EXPECT_EQ(pacing.afterLook(look.bytes, look.at), look.next) << look.at;
}

TEST(ReceivePacingTest, ThePauseLetsAQuarterOfTheQueueArriveAtMostAndNeverExceedsFortyMilliseconds) {
  struct Case { int bytesPerMillisecond; NextLook next; };
  const Case cases[] = {
      {2, pauseOf(40)},    // 2,000 B/s: 128 bytes would take 64 ms, longer than the longest pause
      {4, pauseOf(32)},    // 4,000 B/s: 128 bytes in 32 ms
      {12, pauseOf(11)},   // 12,000 B/s: 128 bytes in 11 ms
      {32, pauseOf(4)},    // 32,000 B/s: 128 bytes in 4 ms
      {50, pauseOf(3)},    // 50,000 B/s: near the shortest pause
      {100, kOnArrival},   // a quarter of the queue in less than 2 ms: no pause at all
  };
  for (const Case& c : cases) {
    ReceivePacing pacing;
    ASSERT_EQ(pacing.afterLook(16, 5.0), kOnArrival);
    EXPECT_EQ(pacing.afterLook(c.bytesPerMillisecond, 5.001), c.next) << c.bytesPerMillisecond;
    // A fast stream stays without pauses: each look measures the rate again.
    if (c.next == kOnArrival) {
      EXPECT_EQ(pacing.afterLook(c.bytesPerMillisecond, 5.002), kOnArrival);
    }
  }
}

// At the rates a serial line carries, no pause lets more than a quarter of the queue
// arrive, so the queue cannot overflow however long the stream lasts, nor when the
// stream speeds up to 115,200 baud in the middle of a pause.
TEST(ReceivePacingTest, ASerialLineNeverFillsAQuarterOfTheQueueBetweenLooks) {
  for (double rate : {30.0, 1920.0, 11520.0}) {
    ReceivePacing pacing;
    double now = 1.0;
    ASSERT_EQ(pacing.afterLook(1, now), kOnArrival);
    now += 1.0 / rate;  // the next byte
    NextLook next = pacing.afterLook(1, now);
    for (int look = 0; look < 200; ++look) {
      ASSERT_FALSE(next.onArrival) << rate;
      const double pause = static_cast<double>(next.pause.count()) / 1000.0;
      const int bytes = static_cast<int>(rate * pause + 0.999);
      EXPECT_LE(bytes, 128) << rate;
      // Were the stream to jump to 11,520 B/s now, the pause would still not fill the queue.
      EXPECT_LT(11520.0 * pause, 512.0) << rate;
      EXPECT_GE(next.pause, ReceivePacing::kShortestPause);
      now += pause;
      next = pacing.afterLook(bytes, now);
    }
  }
}

}  // namespace
}  // namespace vostra
