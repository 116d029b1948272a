// The progress of a transfer as numbers and as its row of text: the share sent, the
// pace, the time left and when a picture is due, with the roundings at both ends.

#include "printer/TransferProgress.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vostra {
namespace {

// Starts well away from zero, so a figure worked out from the absolute time instead of the time
// since the start comes out wrong.
constexpr double kStart = 500.0;

TEST(TransferProgress, LineSpeedCountsEveryBitOfACharacter) {
  struct Case {
    const char* text;
    double bytesPerSecond;
  };
  // A character costs a start bit, its data bits, a parity bit unless N, and its stop bits:
  // 1200,E,7,1 is 1+7+1+1 = 10 bits, so 120 bytes a second, while 1200,N,7,1 is 9 bits.
  const Case cases[] = {
      {"COM1:9600,N,8,1", 960.0},   {"COM1:1200,N,8,1", 120.0},  {"COM1:300,N,8,1", 30.0},
      {"COM1:19200,N,8,1", 1920.0}, {"COM1:1200,E,7,1", 120.0},  {"COM1:1200,N,7,1", 1200.0 / 9},
      {"COM1:1200,N,8,2", 1200.0 / 11}, {"COM2:2400,O,7,2", 2400.0 / 11},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(lineBytesPerSecond(parseOpenText(c.text)), c.bytesPerSecond) << c.text;
}

// Every figure for one moment of a transfer.
TEST(TransferProgress, ShareBarPaceAndTimeLeft) {
  struct Case {
    const char* what;
    std::size_t total, sent;
    double lineSpeed, elapsed;
    int percent, filled;
    double pace;
    std::optional<long> left;
  };
  // Percent and cells round down, so neither looks complete before the last byte; time left rounds
  // up. The pace is sent / elapsed, capped at the line speed, which also stands in while nothing
  // is sent. Sending 1000 of 9600 bytes in 1 s at 120 a second gives 10 %, 3 cells (30 * 1000 /
  // 9600 = 3.1), a pace of 120 and 8600 / 120 = 71.7, so 72 s.
  const Case cases[] = {
      {"nothing sent, no time passed: the line's pace", 9600, 0, 960, 0, 0, 0, 960, 10},
      {"the first byte", 32767, 1, 960, 0.001, 0, 0, 960, 35},
      {"just under 1 % is 0 %", 10000, 99, 960, 0.1, 0, 0, 960, 11},
      {"1 % exactly", 10000, 100, 960, 0.1, 1, 0, 960, 11},
      {"a third", 9000, 3000, 960, 5, 33, 10, 600, 10},
      {"the driver took bytes at once: never faster than the line", 9600, 1000, 120, 1, 10, 3, 120, 72},
      {"slowed by XOFF: the pace measured", 9600, 4800, 960, 10, 50, 15, 480, 10},
      {"a fraction of a second left rounds up", 9600, 9599, 960, 9.99, 99, 29, 960, 1},
      {"the last byte but one is 99 %, the bar not yet full", 32767, 32766, 960, 40, 99, 29, 819.15, 1},
      {"every byte sent: 100 %, a full bar, nothing left", 32767, 32767, 960, 40, 100, 30, 819.175, 0},
      {"nothing gone yet: the line's pace", 9600, 0, 960, 0.001, 0, 0, 960, 10},
      {"a line of no speed: no time", 9600, 10, 0, 1, 0, 0, 0, std::nullopt},
      {"an empty transfer is complete", 0, 0, 960, 0, 100, 30, 960, 0},
  };
  for (const Case& c : cases) {
    const TransferProgress progress{c.total, kStart, c.lineSpeed, c.sent};
    const double now = kStart + c.elapsed;
    EXPECT_EQ(progress.percent(), c.percent) << c.what;
    EXPECT_EQ(progress.filledCells(), c.filled) << c.what;
    // The pace is a quotient of doubles, hence the tolerance; the other figures must match
    // exactly.
    EXPECT_NEAR(progress.bytesPerSecond(now), c.pace, 1e-9) << c.what;
    EXPECT_EQ(progress.secondsLeft(now), c.left) << c.what;
  }
}

TEST(TransferProgress, ATransferUnderASecondAtTheLineSpeedIsNeverDue) {
  struct Case {
    std::size_t total;
    double lineSpeed;
    bool shown;
  };
  // The limit is total / line speed of at least one second: 959 bytes at 960 fall short, 960 just
  // reach it. A speed of 0 never qualifies, whatever the size.
  const Case cases[] = {{959, 960, false}, {960, 960, true}, {125, 960, false}, {32767, 1920, true},
                        {119, 120, false}, {120, 120, true},  {5000, 0, false}};
  for (const Case& c : cases) {
    const TransferProgress progress{c.total, kStart, c.lineSpeed, 0};
    EXPECT_EQ(progress.worthShowing(), c.shown) << c.total << " bytes at " << c.lineSpeed;
    EXPECT_EQ(progress.due(kStart, std::nullopt), c.shown) << c.total << " bytes at " << c.lineSpeed;
    // Ten seconds after a picture the interval has long passed, so only the size of the transfer
    // can hold the next one back.
    EXPECT_EQ(progress.due(kStart + 10, kStart), c.shown) << c.total << " bytes at " << c.lineSpeed;
  }
}

TEST(TransferProgress, PicturesAreDueAtOnceThenEveryQuarterSecond) {
  const TransferProgress progress{32767, kStart, 960, 100};
  struct Case {
    std::optional<double> lastShown;
    double now;
    bool due;
  };
  // The interval runs from the last picture, not from the start, and its end is included. 500.25
  // is exact in binary, so the 0.25 case tests the boundary itself.
  const Case cases[] = {
      {std::nullopt, kStart, true},     {kStart, kStart, false},         {kStart, kStart + 0.02, false},
      {kStart, kStart + 0.249, false},  {kStart, kStart + 0.25, true},   {kStart + 3, kStart + 3.1, false},
      {kStart + 3, kStart + 3.3, true}, {std::nullopt, kStart + 60, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(progress.due(c.now, c.lastShown), c.due)
        << "last " << c.lastShown.value_or(-1) - kStart << ", now " << c.now - kStart;
}

TEST(TransferProgress, TimeLeftReadsAsMinutesAndSecondsThenHours) {
  struct Case {
    std::optional<long> seconds;
    const char* text;
  };
  // 359999 s is 99:59:59, the largest time shown; anything longer stays there, which bounds the
  // width of the text.
  const Case cases[] = {{0, "0:00"},       {1, "0:01"},          {59, "0:59"},          {60, "1:00"},
                        {272, "4:32"},     {3599, "59:59"},      {3600, "1:00:00"},     {3661, "1:01:01"},
                        {359999, "99:59:59"}, {400000, "99:59:59"}, {std::nullopt, "-:--"}};
  for (const Case& c : cases) EXPECT_EQ(timeLeftText(c.seconds), c.text) << c.seconds.value_or(-1);
}

TEST(TransferProgress, TheRowHoldsShareBarAndTimeLeftInAFixedWidth) {
  // Each cell is a single byte, so size() counts columns.
  auto bar = [](int filled) { return std::string(filled, '\xDB') + std::string(30 - filled, '\xB0'); };
  struct Case {
    std::size_t sent;
    double elapsed;
    std::string text;
  };
  // In the middle row 16384 bytes in 10 s would be 1638 a second, so the cap of 960 applies: 16383
  // / 960 = 17.07, shown as 18 s.
  const Case cases[] = {
      {0, 0, "Sent   0%  " + bar(0) + "  0:35 left"},
      {16384, 10, "Sent  50%  " + bar(15) + "  0:18 left"},
      {32767, 40, "Sent 100%  " + bar(30) + "  0:00 left"},
  };
  for (const Case& c : cases) {
    const TransferProgress progress{32767, kStart, 960, c.sent};
    const std::string text = progress.text(kStart + c.elapsed);
    EXPECT_EQ(text.size(), static_cast<std::size_t>(TransferProgress::kTextWidth));
    // Expected texts must not exceed kTextWidth, as this subtraction is unsigned.
    EXPECT_EQ(text, c.text + std::string(TransferProgress::kTextWidth - c.text.size(), ' ')) << c.sent;
  }
  // One byte in an hour leaves 32766 * 3600 s, far past the limit, so the time takes its longest
  // form.
  const TransferProgress slowest{32767, kStart, 30, 1};
  EXPECT_EQ(slowest.text(kStart + 3600).size(), static_cast<std::size_t>(TransferProgress::kTextWidth))
      << "the longest time left fits: " << slowest.text(kStart + 3600);
}

}  // namespace
}  // namespace vostra
