/*
 * Turns a byte count and a clock reading into one fixed-width row of progress text. The caller
 * keeps the sent count current and passes the time in, so nothing here reads a clock or changes
 * state. Percentage and bar share one rounding rule, while the time left follows from the measured
 * pace.
 */
#include "printer/TransferProgress.h"

#include <algorithm>
#include <cmath>

namespace vostra {
namespace {

constexpr char kFilled = '\xDB';    // full block
constexpr char kUnfilled = '\xB0';  // light shade
constexpr long kLongestShown = 99L * 3600 + 59 * 60 + 59;

// `part` of `whole` in `units`, rounded down; all of them for an empty whole.
int shareOf(std::size_t part, std::size_t whole, int units) {
  if (whole == 0) return units;
  // Multiplying first keeps the fraction: 12000 of 33000 in 30 cells is 360000 / 33000 = 10. The
  // min holds the result within `units`.
  return static_cast<int>(std::min(part, whole) * static_cast<std::size_t>(units) / whole);
}

}  // namespace

double lineBytesPerSecond(const SerialSettings& settings) {
  const int bits = 1 + settings.dataBits + (settings.parity == 'N' ? 0 : 1) + settings.stopBits;
  return static_cast<double>(settings.speed) / bits;
}

bool TransferProgress::worthShowing() const {
  return lineBytesPerSecond > 0 && static_cast<double>(total) >= kShortestShown * lineBytesPerSecond;
}

int TransferProgress::percent() const { return shareOf(sent, total, 100); }

int TransferProgress::filledCells() const { return shareOf(sent, total, kBarCells); }

double TransferProgress::bytesPerSecond(double now) const {
  const double elapsed = now - start;
  if (elapsed <= 0 || sent == 0) return lineBytesPerSecond;  // nothing measured yet
  return std::min(lineBytesPerSecond, static_cast<double>(sent) / elapsed);
}

std::optional<long> TransferProgress::secondsLeft(double now) const {
  // Must precede the unsigned subtraction below, which would wrap if `sent` exceeded `total`.
  if (sent >= total) return 0;
  const double pace = bytesPerSecond(now);
  if (pace <= 0) return std::nullopt;
  const double seconds = std::ceil(static_cast<double>(total - sent) / pace);
  // Capped while still a double, because converting one too large for a long is undefined.
  return static_cast<long>(std::min(seconds, static_cast<double>(kLongestShown)));
}

bool TransferProgress::due(double now, std::optional<double> lastShown) const {
  return worthShowing() && (!lastShown || now - *lastShown >= kInterval);
}

std::string TransferProgress::text(double now) const {
  const std::string share = std::to_string(percent()) + "%";
  const int filled = filledCells();
  std::string row = "Sent " + std::string(4 - share.size(), ' ') + share + "  " + std::string(filled, kFilled) +
                    std::string(kBarCells - filled, kUnfilled) + "  " + timeLeftText(secondsLeft(now)) +
                    " left";
  // With the longest time, 8 characters, the row is 5 + 4 + 2 + 30 + 2 + 8 + 5 = 56, so this only
  // pads.
  row.resize(kTextWidth, ' ');
  return row;
}

std::string timeLeftText(std::optional<long> seconds) {
  if (!seconds) return "-:--";
  const long shown = std::clamp(*seconds, 0L, kLongestShown);
  auto twoDigits = [](long value) { return (value < 10 ? "0" : "") + std::to_string(value); };
  // 3725 gives "1:02:05", 125 gives "2:05".
  if (shown >= 3600)
    return std::to_string(shown / 3600) + ":" + twoDigits(shown / 60 % 60) + ":" + twoDigits(shown % 60);
  return std::to_string(shown / 60) + ":" + twoDigits(shown % 60);
}

}  // namespace vostra
