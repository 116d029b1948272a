#pragma once
// Undoes the driver's error marking (termios PARMRK) on the bytes read from a serial
// line: a data byte 0xFF arrives doubled (0xFF 0xFF) and is received once; a byte x
// that arrived with a framing error or a break arrives as 0xFF 0x00 x and is received
// with the line-error mark. An escape split across two reads is carried over.

#include <cstdint>
#include <span>

#include "platform/line/ReceiveQueue.h"

namespace vostra {

class MarkedInput {
 public:
  // Passes every byte of `raw` to `queue`, as the line delivered it.
  void feed(std::span<const std::uint8_t> raw, ReceiveQueue& queue);
  // Forgets a half-read escape (the line was closed or flushed).
  void reset() { state_ = State::plain; }

 private:
  enum class State : std::uint8_t { plain, afterFF, afterFF00 };
  void feedByte(std::uint8_t byte, ReceiveQueue& queue);

  State state_ = State::plain;
};

}  // namespace vostra
