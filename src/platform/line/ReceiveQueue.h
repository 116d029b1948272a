#pragma once
// The serial channel's receive buffer: up to 512 bytes in arrival order (more while its
// owner raises the limit), with the overflow mark (a byte arrived while full; it was
// discarded) and the line-error mark (a byte arrived with an overrun, a framing error or
// a break). Bytes that the driver kept while the program did not run (it was stopped) are
// admitted beyond the limit, and do not take the room of the bytes that arrive after them.

#include <cstdint>
#include <deque>

namespace vostra {

class ReceiveQueue {
 public:
  static constexpr int kCapacity = 512;

  // How many bytes the queue keeps before a byte overflows it; kCapacity unless set.
  // Bytes already queued stay when it is lowered.
  void setCapacity(int bytes) { capacity_ = bytes; }

  // One arrived byte: marks the line error if it came with one, then queues it, or
  // discards it and sets the overflow mark when the queue is full.
  void receive(std::uint8_t byte, bool lineError = false);
  // While set, received bytes are queued whatever the limit, each one raising the limit
  // by one until it is taken: what the driver kept while the program was stopped.
  void admitHeld(bool held);
  // An error the driver counted without a byte to carry it (an overrun).
  void markLineError() { lineError_ = true; }
  // Raises deviceIoError when the line-error mark is set, otherwise
  // communicationBufferOverflow when the overflow mark is; either clears both marks.
  void checkMarks();
  // The oldest byte; the queue must not be empty.
  std::uint8_t take();
  int size() const { return static_cast<int>(bytes_.size()); }
  bool empty() const { return bytes_.empty(); }
  // Empties the queue and clears both marks.
  void clear();

 private:
  std::deque<std::uint8_t> bytes_;
  int capacity_ = kCapacity;
  int heldBeyond_ = 0;  // bytes admitted while held and not yet taken
  int beforeHeld_ = 0;  // bytes queued ahead of them
  bool admitHeld_ = false;
  bool overflow_ = false;
  bool lineError_ = false;
};

}  // namespace vostra
