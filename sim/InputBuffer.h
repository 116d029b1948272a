#pragma once
// The printer's input buffer under XON/XOFF flow control. Bytes that arrive are kept up to
// the buffer's size and taken out at a fixed rate, as a printer slower than its line
// does. XOFF goes out when the fill level reaches the high-water mark, XON when it has
// drained to the low-water mark. Bytes that arrive while the buffer is full are lost, and
// the overflow report "v" goes out once for each run of lost bytes (again only after the
// buffer has taken a byte since). Time is passed in, in seconds.

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace vostra::sim {

struct FlowSettings {
  std::size_t capacity = 32768;
  double rate = 2400.0;  // bytes per second
  std::size_t highWater = 8192;
  std::size_t lowWater = 4096;
  bool neverXon = false;
};

struct Arrival {
  std::size_t accepted = 0;  // the first `accepted` bytes went into the buffer
  std::size_t lost = 0;      // the rest were lost
  bool sendXoff = false;
  bool sendOverflow = false;
};

class InputBuffer {
 public:
  explicit InputBuffer(FlowSettings settings) : settings_(settings) {}

  Arrival accept(std::string_view bytes, double now);
  // The bytes the printer has taken out since the last call.
  std::string drain(double now);
  // True once after a drain has brought the level down to the low-water mark while XOFF
  // was in force (never with neverXon).
  bool takeXon();

  std::size_t level() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }
  // When the next byte will be taken out; only meaningful when not empty.
  double nextDrainTime() const;

 private:
  FlowSettings settings_;
  std::deque<char> bytes_;
  double lastDrain_ = 0.0;
  double credit_ = 0.0;  // fractional bytes earned towards the next one taken out
  bool xoffInForce_ = false;
  bool xonDue_ = false;
  bool overflowReported_ = false;
};

}  // namespace vostra::sim
