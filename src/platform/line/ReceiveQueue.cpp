/*
 * Queues arrived bytes and holds errors back as marks until checkMarks raises them as conditions.
 */
#include "platform/line/ReceiveQueue.h"

#include <utility>

#include "platform/base/ErrorCondition.h"

namespace vostra {

void ReceiveQueue::receive(std::uint8_t byte, bool lineError) {
  // Marked before the room check, so a faulty byte still counts when it is discarded.
  if (lineError) lineError_ = true;
  if (size() >= capacity_) {
    overflow_ = true;
    return;
  }
  bytes_.push_back(byte);
}

void ReceiveQueue::checkMarks() {
  // With both marks set, only the line error is raised.
  const bool lineError = std::exchange(lineError_, false);
  const bool overflow = std::exchange(overflow_, false);
  if (lineError) throw ErrorCondition(Condition::deviceIoError);
  if (overflow) throw ErrorCondition(Condition::communicationBufferOverflow);
}

std::uint8_t ReceiveQueue::take() {
  std::uint8_t byte = bytes_.front();
  bytes_.pop_front();
  return byte;
}

void ReceiveQueue::clear() {
  bytes_.clear();
  overflow_ = lineError_ = false;
}

}  // namespace vostra
