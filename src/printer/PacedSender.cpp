#include "printer/PacedSender.h"

#include <string>

#include "platform/Console.h"
#include "ui/Layout.h"

namespace vostra::PacedSender {
namespace {

constexpr char kOverflowReport = 'v';

// The cancel check of the XOFF wait: consumes every key typed; Esc abandons.
bool escapeTyped() {
  bool escape = false;
  for (KeyText key = console().readKeyNoWait(); !key.empty(); key = console().readKeyNoWait())
    if (key == "\x1b") escape = true;
  return escape;
}

// Reads and drops bytes until XON; false when the operator gave up with Esc.
bool awaitXon(SerialChannel& channel) {
  try {
    while (channel.readBytes(1, escapeTyped)[0] != kXon) {
    }
    return true;
  } catch (const ReadCancelled&) {
    return false;
  }
}

}  // namespace

SendResult send(SerialChannel& channel, std::string_view buffer) {
  for (std::size_t position = 0; position < buffer.size(); ++position) {
    channel.write(buffer.substr(position, 1));
    if (checkReply(channel, channel.bytesWaiting()) == SendResult::aborted)
      return SendResult::aborted;
  }
  return SendResult::completed;
}

SendResult checkReply(SerialChannel& channel, int waitingCount) {
  if (waitingCount == 0 || channel.atEnd()) return SendResult::completed;
  const char reply = channel.readBytes(1)[0];
  if (reply == kOverflowReport) console().writeLine("Buffer Overflow");
  if (reply != kXoff) return SendResult::completed;

  showCentered("TRANSMISSION STOPPED", true);
  if (!awaitXon(channel)) {
    showCentered("TRANSMISSION ABORTED", true);
    return SendResult::aborted;
  }
  showCentered("TRANSMISSION RESTARTED", true);
  return SendResult::completed;
}

}  // namespace vostra::PacedSender
