#include "platform/line/MarkedInput.h"

namespace vostra {

void MarkedInput::feed(std::span<const std::uint8_t> raw, ReceiveQueue& queue) {
  for (std::uint8_t byte : raw) feedByte(byte, queue);
}

void MarkedInput::feedByte(std::uint8_t byte, ReceiveQueue& queue) {
  switch (state_) {
    case State::plain:
      if (byte == 0xFF)
        state_ = State::afterFF;
      else
        queue.receive(byte);
      return;
    case State::afterFF:
      state_ = State::plain;
      if (byte == 0x00) {
        state_ = State::afterFF00;
        return;
      }
      // 0xFF 0xFF is one data byte 0xFF; anything else after 0xFF is not an escape.
      queue.receive(0xFF);
      if (byte != 0xFF) feedByte(byte, queue);
      return;
    case State::afterFF00:
      state_ = State::plain;
      queue.receive(byte, true);
      return;
  }
}

}  // namespace vostra
