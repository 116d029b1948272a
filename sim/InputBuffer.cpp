/*
 * Models a queue that empties at a fixed rate on a clock supplied by the caller. drain() turns
 * elapsed time into credit and removes one byte for each whole unit. accept() does not drain, so
 * it judges space and the high-water mark by the level the last drain() left.
 */
#include "InputBuffer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vostra::sim {

Arrival InputBuffer::accept(std::string_view bytes, double now) {
  if (bytes_.empty()) {
    // The printer starts taking bytes out when they arrive, not before.
    lastDrain_ = now;
    credit_ = 0.0;
  }
  Arrival arrival;
  // The level never exceeds the capacity, so the subtraction cannot wrap.
  arrival.accepted = std::min(bytes.size(), settings_.capacity - bytes_.size());
  arrival.lost = bytes.size() - arrival.accepted;
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(arrival.accepted));
  if (arrival.accepted > 0) overflowReported_ = false;
  if (!xoffInForce_ && bytes_.size() >= settings_.highWater) {
    xoffInForce_ = true;
    // Cancels an XON that is due but not yet taken, since the buffer has filled up again.
    xonDue_ = false;
    arrival.sendXoff = true;
  }
  if (arrival.lost > 0 && !overflowReported_) {
    overflowReported_ = true;
    arrival.sendOverflow = true;
  }
  return arrival;
}

std::string InputBuffer::drain(double now) {
  if (bytes_.empty()) {
    lastDrain_ = now;
    credit_ = 0.0;
    return {};
  }
  // At 2400 bytes per second, 0.001 s earns 2.4: two bytes leave and 0.4 is kept for the next
  // call. A clock that steps back earns nothing.
  credit_ += std::max(0.0, now - lastDrain_) * settings_.rate;
  lastDrain_ = now;
  auto count = std::min(bytes_.size(), static_cast<std::size_t>(std::floor(credit_)));
  credit_ -= static_cast<double>(count);
  std::string taken(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(count));
  bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(count));
  if (bytes_.empty()) credit_ = 0.0;
  if (xoffInForce_ && !settings_.neverXon && bytes_.size() <= settings_.lowWater) {
    xoffInForce_ = false;
    xonDue_ = true;
  }
  return taken;
}

bool InputBuffer::takeXon() { return std::exchange(xonDue_, false); }

double InputBuffer::nextDrainTime() const { return lastDrain_ + (1.0 - credit_) / settings_.rate; }

}  // namespace vostra::sim
