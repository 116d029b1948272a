#pragma once
// Paced transmission: a block goes to the printer one byte at a time, and after every
// byte at most one reply byte is examined. "v" (the printer's overflow report) shows
// "Buffer Overflow" and the transmission goes on; XOFF suspends it until XON. Every
// other reply byte is dropped. Messages appear at the console's cursor.
//
// The console comes first in each call, as in the ui functions: a transfer shows its
// messages, reads the keys typed meanwhile (an Esc gives up, the others are put back for
// whoever reads keys next) and paints while it runs, all of it on the one console. A
// struct of those three hooks would only repeat the console's own calls and hide which
// console they reach.

#include <cstddef>
#include <functional>
#include <string_view>

#include "platform/line/SerialChannel.h"
#include "platform/screen/Console.h"

namespace vostra {

enum class SendResult {
  completed,  // every byte was sent
  aborted,    // the operator pressed Esc while the printer held XOFF, or while the line
              // took nothing (its far end held it); send nothing more
};

// Told, after each byte that went out and its check, how many bytes of the buffer have
// gone so far: what a progress indicator follows.
using SendProgress = std::function<void(std::size_t sent)>;

namespace PacedSender {

// Sends every byte of `buffer` (0 to 32,767 bytes) once, in order, each followed by
// checkReply with the count of bytes then waiting, then by `progress`. The channel must
// be open. Esc while a write waits on a line that takes nothing shows "TRANSMISSION
// ABORTED" and ends it.
SendResult send(Console& console, SerialChannel& channel, std::string_view buffer,
                const SendProgress& progress = {});

// The check after one byte: reads one reply byte when `waitingCount` and the channel
// say one is there; after XOFF, waits for XON (Esc abandons the wait).
SendResult checkReply(Console& console, SerialChannel& channel, int waitingCount);

}  // namespace PacedSender
}  // namespace vostra
