/*
 * Bytes join at the back and leave at the front, while two counters track the held bytes' place so
 * the limit shrinks as they leave.
 */
#include "platform/line/ReceiveQueue.h"

#include <utility>

#include "platform/base/ErrorCondition.h"

namespace vostra {

void ReceiveQueue::receive(std::uint8_t byte, bool lineError) {
  if (lineError) lineError_ = true;
  if (admitHeld_) {
    ++heldBeyond_;
  } else if (size() >= capacity_ + heldBeyond_) {
    overflow_ = true;
    return;
  }
  bytes_.push_back(byte);
}

void ReceiveQueue::admitHeld(bool held) {
  if (held && heldBeyond_ == 0) beforeHeld_ = size();
  admitHeld_ = held;
}

void ReceiveQueue::checkMarks() {
  // Both marks are cleared before either throw, so a line error hides an overflow set with it.
  const bool lineError = std::exchange(lineError_, false);
  const bool overflow = std::exchange(overflow_, false);
  if (lineError) throw ErrorCondition(Condition::deviceIoError);
  if (overflow) throw ErrorCondition(Condition::communicationBufferOverflow);
}

std::uint8_t ReceiveQueue::take() {
  std::uint8_t byte = bytes_.front();
  bytes_.pop_front();
  // With 3 bytes queued, then 2 held, three takes leave the limit at 514; two more restore 512.
  if (beforeHeld_ > 0)
    --beforeHeld_;
  else if (heldBeyond_ > 0)
    --heldBeyond_;
  return byte;
}

void ReceiveQueue::clear() {
  bytes_.clear();
  heldBeyond_ = beforeHeld_ = 0;
  overflow_ = lineError_ = false;
}

}  // namespace vostra
