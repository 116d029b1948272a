#include "flash/ImageDownload.h"

#include "flash/Download.h"
#include "flash/HostFileSelection.h"
#include "printer/PrinterCommand.h"
#include "ui/Layout.h"
#include "ui/LineWrite.h"

namespace vostra {
namespace {

// A header the operator gave up on a stalled line: the message where the sender's would be.
void showAbandoned(Console& console) {
  console.setViewport(22, 24);
  showCentered(console, "TRANSMISSION ABORTED", true);
}

}  // namespace

// A cancelled name entry leaves the file list under the download menu. Without a
// sample label the channel stays open for the download menu to close.
void downloadImage(const FlashSession& session, std::string_view extension,
                   std::string_view typeLetter) {
  const std::optional<std::string> fileName =
      chooseHostFile(session.console, session.fileSystem, session.hostFile, extension);
  if (!fileName) return;
  const std::string hostName = *fileName + std::string(extension);
  // The header goes out at once, before the file is read; the sender's messages then
  // appear from row 22 below the file list.
  session.printer.openChannel(openText(session.settings));
  const bool headerSent = writeUnlessAbandoned(session.console, session.printer,
                                               PrinterCommand::imageStoreHeader(typeLetter, *fileName));
  if (!headerSent) return showAbandoned(session.console);
  std::string imageData = readWholeHostFile(session.hostFile, hostName);
  session.console.setViewport(22, 24);
  if (!sendFileData(session, imageData)) return;
  if (finishDownload(session, hostName, PrinterCommand::imageSample(*fileName)))
    session.printer.closeChannel();
}

}  // namespace vostra
