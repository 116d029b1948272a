#pragma once
// Paced transmission: a block goes to the printer one byte at a time, and after every
// byte at most one reply byte is examined. "v" (the printer's overflow report) shows
// "Buffer Overflow" and the transmission goes on; XOFF suspends it until XON. Every
// other reply byte is dropped. Messages appear at the console's cursor.

#include <string_view>

#include "platform/line/SerialChannel.h"

namespace vostra {

enum class SendResult {
  completed,  // every byte was sent
  aborted,    // the operator pressed Esc while the printer held XOFF, or while the line
              // took nothing (its far end held it); send nothing more
};

namespace PacedSender {

// Sends every byte of `buffer` (0 to 32,767 bytes) once, in order, each followed by
// checkReply with the count of bytes then waiting. The channel must be open. Esc while a
// write waits on a line that takes nothing shows "TRANSMISSION ABORTED" and ends it.
SendResult send(SerialChannel& channel, std::string_view buffer);

// The check after one byte: reads one reply byte when `waitingCount` and the channel
// say one is there; after XOFF, waits for XON (Esc abandons the wait).
SendResult checkReply(SerialChannel& channel, int waitingCount);

}  // namespace PacedSender
}  // namespace vostra
