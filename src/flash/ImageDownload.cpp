#include "flash/ImageDownload.h"

#include "app/ProgramState.h"
#include "flash/HostFileSelection.h"
#include "flash/LabelDownload.h"
#include "platform/Console.h"
#include "printer/PrinterCommand.h"
#include "ui/Layout.h"

namespace vostra {
namespace {

// The file list and the file name entry; false when the selection was cancelled, which
// clears the entry rows and leaves the file list under the download menu.
bool chooseImageFile() {
  ProgramState& s = state();
  showHostFiles();
  if (s.selectionCancelled) return false;
  enterFileName();
  s.hostFile.closeChannel();
  if (s.selectionCancelled) console().clearViewport();
  return !s.selectionCancelled;
}

// The result line, then the sample label that prints the new image when the Settings
// ask for one; without it the channel stays open for the download menu to close.
void finishDownload() {
  ProgramState& s = state();
  console().setViewport(12, 24);
  console().clearViewport();
  console().moveCursor(23, 1);
  showCentered(s.chosenFileName + s.currentExtension + " Downloaded", true);
  if (s.settings.sampleLabelChoice != 2) return;
  if (!sendPaced(PrinterCommand::imageSample(s.chosenFileName))) return;
  showCentered("Printing Sample Label", false);
  s.printer.closeChannel();
}

}  // namespace

void downloadImage() {
  ProgramState& s = state();
  if (!chooseImageFile()) return;
  // The header goes out at once, before the file is read; the sender's messages then
  // appear from row 22 below the file list.
  s.printer.openChannel(s.portSpec + s.handshakeOptions);
  s.printer.write(s.imageHeader + s.chosenFileName + s.cr);
  std::string imageData = readWholeHostFile(s.chosenFileName + s.currentExtension);
  console().setViewport(22, 24);
  if (sendPaced(imageData)) finishDownload();
}

}  // namespace vostra
