/*
 * Provides the steps of a download: reading the host file whole, sending its bytes paced, and
 * reporting the result with an optional sample label. Both send functions reduce the PacedSender
 * result to a bool that is true only for a completed transfer.
 */
#include "flash/Download.h"

#include <cstdint>

#include "flash/DownloadProgress.h"
#include "platform/screen/Console.h"
#include "platform/base/ErrorCondition.h"
#include "platform/line/SerialOpenText.h"
#include "platform/base/TextLimits.h"
#include "printer/PacedSender.h"
#include "ui/Layout.h"

namespace vostra {

std::string readWholeHostFile(HostFile& hostFile, const std::string& name) {
  hostFile.openFile(name, FileMode::rawReading);
  const std::uint64_t length = hostFile.fileLength();
  // The length is checked as 64 bits before the cast to int below, which could otherwise change
  // the value. The file is closed first, so that the throw does not leave the channel open.
  if (length > static_cast<std::uint64_t>(kLongestText)) {
    hostFile.closeChannel();
    throw ErrorCondition(Condition::illegalFunctionCall);
  }
  std::string data = hostFile.readBytes(static_cast<int>(length));
  hostFile.closeChannel();
  return data;
}

bool sendPaced(Console& console, SerialChannel& printer, std::string_view bytes) {
  return PacedSender::send(console, printer, bytes) == SendResult::completed;
}

bool sendFileData(const FlashSession& session, std::string_view bytes) {
  DownloadProgress progress(session.console, bytes.size(),
                            lineBytesPerSecond(parseOpenText(openText(session.settings))));
  return PacedSender::send(session.console, session.printer, bytes,
                           [&progress](std::size_t sent) { progress.sent(sent); }) ==
         SendResult::completed;
}

bool finishDownload(const FlashSession& session, const std::string& fileText,
                    std::string_view sample) {
  session.console.setViewport(12, 24);
  session.console.clearViewport();
  session.console.moveCursor(23, 1);
  showCentered(session.console, fileText + " Downloaded", true);
  // False means either that no sample label was asked for or that its transfer was given up; the
  // result does not tell the two apart.
  if (session.settings.sampleLabelChoice != 2) return false;
  if (!sendPaced(session.console, session.printer, sample)) return false;
  showCentered(session.console, "Printing Sample Label", false);
  return true;
}

}  // namespace vostra
