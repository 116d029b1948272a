#include "printer/PacedSender.h"

#include <chrono>
#include <string>

#include "platform/screen/Console.h"
#include "platform/base/ControlCharacters.h"
#include "ui/Layout.h"
#include "ui/LineWrite.h"

namespace vostra::PacedSender {
namespace {

constexpr char kOverflowReport = 'v';

// Reads and drops bytes until XON; false when the operator gave up with Esc, after what
// the driver still held for sending was dropped.
bool awaitXon(Console& console, SerialChannel& channel) {
  try {
    while (channel.readBytes(1, [&console] { return escapeTyped(console); })[0] != kXon) {
    }
    return true;
  } catch (const ReadCancelled&) {
    channel.abandonOutput();
    return false;
  }
}

SendResult check(Console& console, SerialChannel& channel, int waitingCount) {
  if (waitingCount == 0 || channel.atEnd()) return SendResult::completed;
  const char reply = channel.readBytes(1)[0];
  if (reply == kOverflowReport) console.writeLine("Buffer Overflow");
  if (reply != kXoff) return SendResult::completed;

  showCentered(console, "TRANSMISSION STOPPED", true);
  const bool resumed = awaitXon(console, channel);  // the wait paints the screen
  showCentered(console, resumed ? "TRANSMISSION RESTARTED" : "TRANSMISSION ABORTED", true);
  return resumed ? SendResult::completed : SendResult::aborted;
}

// Writes one byte; false when the line took nothing for a while and the operator gave
// up with Esc, as in an XOFF wait.
bool writeByte(Console& console, SerialChannel& channel, std::string_view byte) {
  if (writeUnlessAbandoned(console, channel, byte)) return true;
  showCentered(console, "TRANSMISSION ABORTED", true);
  return false;
}

}  // namespace

// The console paints when the program waits; a transfer that never waits paints its
// messages as it goes, when a paint is due (every 20 ms at most), and the rest at its end.
SendResult send(Console& console, SerialChannel& channel, std::string_view buffer,
                const SendProgress& progress) {
  SendResult result = SendResult::completed;
  for (std::size_t position = 0; position < buffer.size() && result == SendResult::completed;
       ++position) {
    result = writeByte(console, channel, buffer.substr(position, 1))
                 ? check(console, channel, channel.bytesWaiting())
                 : SendResult::aborted;
    if (progress && result == SendResult::completed) progress(position + 1);
    console.refresh(std::chrono::milliseconds(0));
  }
  console.presentIfChanged();
  return result;
}

SendResult checkReply(Console& console, SerialChannel& channel, int waitingCount) {
  SendResult result = check(console, channel, waitingCount);
  console.presentIfChanged();
  return result;
}

}  // namespace vostra::PacedSender
