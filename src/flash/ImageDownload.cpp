#include "flash/ImageDownload.h"

#include "app/ProgramState.h"
#include "flash/HostFileSelection.h"
#include "flash/LabelDownload.h"
#include "platform/Console.h"
#include "printer/PacedSender.h"
#include "printer/PrinterCommand.h"
#include "ui/Layout.h"

namespace vostra {

void downloadImage() {
  ProgramState& s = state();
  Console& con = console();
  showHostFiles();
  if (s.selectionCancelled) return;
  enterFileName();
  s.hostFile.closeChannel();
  if (s.selectionCancelled) {
    // The entry rows go; the file list above them stays under the download menu.
    con.clearViewport();
    return;
  }

  // The header goes out at once, before the file is read; the sender's messages then
  // appear from row 22 below the file list.
  s.printer.openChannel(s.portSpec + s.handshakeOptions);
  s.printer.write(s.imageHeader + s.chosenFileName + s.cr);
  std::string imageData = readWholeHostFile(s.chosenFileName + s.currentExtension);
  con.setViewport(22, 24);
  if (!sendPaced(imageData)) return;

  con.setViewport(12, 24);
  con.clearViewport();
  con.moveCursor(23, 1);
  showCentered(s.chosenFileName + s.currentExtension + " Downloaded", true);
  if (s.settings.sampleLabelChoice == 2) {
    if (!sendPaced(PrinterCommand::imageSample(s.chosenFileName))) return;
    showCentered("Printing Sample Label", false);
    s.printer.closeChannel();
  }
}

}  // namespace vostra
