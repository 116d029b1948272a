#pragma once
// How far a transfer to the printer has come, as one row of text: the share sent, a bar
// and the time left. The time left is at the pace the bytes have actually gone at, but
// never faster than the line carries them: the driver takes its first bytes at once,
// and only a printer that holds the line with XOFF brings the pace below the line's.
//
//   TransferProgress progress{bytes.size(), clock.monotonicSeconds(), 960.0};
//   progress.sent = 12000;
//   if (progress.due(now, lastShown)) draw(progress.text(now));  // "Sent  36%  ..."

#include <cstddef>
#include <optional>
#include <string>

#include "platform/line/SerialOpenText.h"

namespace vostra {

// Bytes a second that a line set to `settings` carries: its speed over the bits of one
// character (a start bit, the data bits, a parity bit unless N, the stop bits); 960 at
// 9600,N,8,1.
double lineBytesPerSecond(const SerialSettings& settings);

struct TransferProgress {
  // A transfer expected to take less than this at the line's speed shows nothing.
  static constexpr double kShortestShown = 1.0;
  // Seconds between two pictures of the indicator.
  static constexpr double kInterval = 0.25;
  static constexpr int kBarCells = 30;
  // The width of text(): "Sent", the per cent, the bar and the time left, padded.
  static constexpr int kTextWidth = 56;

  std::size_t total = 0;            // bytes of the whole transfer
  double start = 0.0;               // monotonic seconds when it began
  double lineBytesPerSecond = 0.0;  // the most the line carries
  std::size_t sent = 0;             // bytes handed to the line so far

  // Whether the whole transfer takes at least kShortestShown at the line's speed.
  bool worthShowing() const;
  // The share sent, rounded down: 100 only once every byte has gone, 0 until 1 % has.
  int percent() const;
  // Cells of the bar that are filled, rounded down like percent.
  int filledCells() const;
  // The pace so far at `now`: the bytes sent over the time taken, at most the line's;
  // the line's own until a byte has gone.
  double bytesPerSecond(double now) const;
  // Whole seconds for the bytes not yet sent at that pace, rounded up (0 only when none
  // is left); empty when no pace is known (a line of no speed).
  std::optional<long> secondsLeft(double now) const;
  // Whether a new picture is due at `now` when the last one was shown at `lastShown`
  // (empty: none yet): the first at once, then one each kInterval, and none for a
  // transfer not worth showing.
  bool due(double now, std::optional<double> lastShown) const;
  // kTextWidth characters in code page 437, e.g.
  // "Sent  36%  ███████████░░░░░░░░░░░░░░░░░░░  0:21 left    ".
  std::string text(double now) const;
};

// "m:ss", or "h:mm:ss" from an hour on, at most "99:59:59"; "-:--" for an unknown time.
std::string timeLeftText(std::optional<long> seconds);

}  // namespace vostra
