#include "flash/LabelDownload.h"

#include "flash/Download.h"
#include "flash/HostFileSelection.h"
#include "printer/PrinterCommand.h"
#include "ui/Layout.h"
#include "ui/TextField.h"

namespace vostra {
namespace {

constexpr std::string_view kExtension = ".LBL";
// The printer strings that a label format file carries and the download removes.
constexpr std::string_view kClearModuleLine = "\x02qA\r\n";
constexpr std::string_view kStoreTrailer = "sAVOSTRA\r\n";
constexpr std::string_view kEndTrailer = "E\r\n";

// The MEMID number typed at "Enter Format ID Number 00 to 99"; empty when cancelled.
std::string enterMemIdNumber(Console& console) {
  console.setViewport(22, 24);
  console.clearViewport();
  console.moveCursor(23, 10);
  console.write("Enter Format ID Number 00 to 99");
  console.moveCursor(22, 56);
  return runTextField(console, "0123456789", 2);
}

// The store command that follows the data in `namingMode`; none in mode 2.
std::string storeCommand(int namingMode, const std::string& fileName, const std::string& memIdNumber) {
  if (namingMode == 1) return PrinterCommand::storeUnderFileName(fileName);
  if (namingMode == 3) return PrinterCommand::storeUnderMemId(memIdNumber);
  return {};
}

// Rows 12 to 24 cleared: the file list, the entry rows and the messages below it.
void clearDownloadRows(Console& console) {
  console.setViewport(12, 24);
  console.clearViewport();
}

// Everything after the last answer: the progress line on row 23 below the file list,
// the whole file read and cleaned, then the data and the store command of the naming
// mode, paced, with the sender's messages scrolling in rows 22 to 24 from row 24.
void sendLabelFormat(const FlashSession& session, const std::string& fileName,
                     const std::string& fileText, const std::string& memIdNumber) {
  session.console.setViewport(22, 24);
  session.console.clearViewport();
  session.console.writeLine();
  showCentered(session.console, "Downloading Label Format: " + fileText, true);

  const int namingMode = session.settings.namingMode;
  std::string labelData =
      cleanLabelFile(readWholeHostFile(session.hostFile, fileName + std::string(kExtension)), namingMode);
  session.printer.openChannel(openText(session.settings));
  if (!sendFileData(session, labelData)) return;
  if (std::string store = storeCommand(namingMode, fileName, memIdNumber);
      !store.empty() && !sendPaced(session.console, session.printer, store))
    return;
  finishDownload(session, fileText, PrinterCommand::labelSample());
  session.printer.closeChannel();
}

}  // namespace

std::string cleanLabelFile(std::string_view labelData, int namingMode) {
  std::string_view data = labelData;
  if (data.starts_with(kClearModuleLine)) data.remove_prefix(kClearModuleLine.size());
  if ((namingMode == 1 || namingMode == 3) && data.ends_with(kStoreTrailer))
    data.remove_suffix(kStoreTrailer.size());
  if (data.ends_with(kEndTrailer)) data.remove_suffix(kEndTrailer.size());
  return std::string(data);
}

void downloadLabelFormat(const FlashSession& session) {
  const std::optional<std::string> fileName = chooseHostFile(
      session.console, session.fileSystem, session.hostFile, kExtension, clearDownloadRows);
  if (!fileName) return;
  std::string fileText = *fileName + std::string(kExtension);
  std::string memIdNumber;
  if (session.settings.namingMode == 3) {
    memIdNumber = enterMemIdNumber(session.console);
    if (memIdNumber.empty()) return clearDownloadRows(session.console);
    fileText += " To MEMID " + memIdNumber + " ";
  }
  sendLabelFormat(session, *fileName, fileText, memIdNumber);
}

}  // namespace vostra
