#include "flash/LabelDownload.h"

#include <cstdint>

#include "app/ProgramState.h"
#include "flash/HostFileSelection.h"
#include "platform/Console.h"
#include "platform/ErrorCondition.h"
#include "printer/PacedSender.h"
#include "printer/PrinterCommand.h"
#include "ui/Layout.h"
#include "ui/TextField.h"

namespace vostra {
namespace {

bool startsWith(std::string_view data, std::string_view prefix) {
  return data.size() >= prefix.size() && data.substr(0, prefix.size()) == prefix;
}

bool endsWith(std::string_view data, std::string_view suffix) {
  return data.size() >= suffix.size() && data.substr(data.size() - suffix.size()) == suffix;
}

// The MEMID number typed at "Enter Format ID Number 00 to 99"; empty when cancelled.
std::string enterMemIdNumber() {
  Console& con = console();
  con.setViewport(22, 24);
  con.clearViewport();
  con.moveCursor(23, 10);
  con.write("Enter Format ID Number 00 to 99");
  con.moveCursor(22, 56);
  return runTextField("0123456789", 2);
}

// The store command that follows the data in `namingMode`; none in mode 2.
std::string storeCommand(int namingMode, const std::string& memIdNumber) {
  if (namingMode == 1) return PrinterCommand::storeUnderFileName(state().chosenFileName);
  if (namingMode == 3) return PrinterCommand::storeUnderMemId(memIdNumber);
  return {};
}

// Rows 12 to 24 cleared: the file list, the entry rows and the messages below it.
void clearDownloadRows() {
  console().setViewport(12, 24);
  console().clearViewport();
}

// The file list and the file name entry; false when the selection was cancelled.
bool chooseLabelFile() {
  ProgramState& s = state();
  s.currentExtension = ".LBL";
  showHostFiles();
  if (s.selectionCancelled) return false;
  enterFileName();
  s.hostFile.closeChannel();
  if (s.selectionCancelled) clearDownloadRows();
  return !s.selectionCancelled;
}

// The result line, then the sample label when the Settings ask for one.
void finishDownload(const std::string& fileText) {
  clearDownloadRows();
  console().moveCursor(23, 1);
  showCentered(fileText + " Downloaded", true);
  if (state().settings.sampleLabelChoice != 2) return;
  if (!sendPaced(PrinterCommand::labelSample())) return;
  showCentered("Printing Sample Label", false);
}

// Everything after the last answer: the progress line on row 23 below the file list,
// the whole file read and cleaned, then the data and the store command of the naming
// mode, paced, with the sender's messages scrolling in rows 22 to 24 from row 24.
void sendLabelFormat(const std::string& fileText, const std::string& memIdNumber) {
  ProgramState& s = state();
  console().setViewport(22, 24);
  console().clearViewport();
  console().writeLine();
  showCentered("Downloading Label Format: " + fileText, true);

  const int namingMode = s.settings.namingMode;
  std::string labelData = cleanLabelFile(readWholeHostFile(s.chosenFileName + ".LBL"), namingMode);
  s.printer.openChannel(s.portSpec + s.handshakeOptions);
  if (!sendPaced(labelData)) return;
  if (std::string store = storeCommand(namingMode, memIdNumber); !store.empty() && !sendPaced(store)) return;
  finishDownload(fileText);
  s.printer.closeChannel();
}

}  // namespace

std::string readWholeHostFile(const std::string& name) {
  HostFile& file = state().hostFile;
  file.openFile(name, FileMode::rawReading);
  const std::uint64_t length = file.fileLength();
  if (length > static_cast<std::uint64_t>(kLongestText)) {
    file.closeChannel();
    throw ErrorCondition(Condition::illegalFunctionCall);
  }
  std::string data = file.readBytes(static_cast<int>(length));
  file.closeChannel();
  return data;
}

bool sendPaced(std::string_view bytes) {
  return PacedSender::send(state().printer, bytes) == SendResult::completed;
}

std::string cleanLabelFile(std::string_view labelData, int namingMode) {
  const ProgramState& s = state();
  std::string_view data = labelData;
  if (startsWith(data, s.clearModuleLine)) data.remove_prefix(s.clearModuleLine.size());
  if ((namingMode == 1 || namingMode == 3) && endsWith(data, s.storeTrailer))
    data.remove_suffix(s.storeTrailer.size());
  if (endsWith(data, s.endTrailer)) data.remove_suffix(s.endTrailer.size());
  return std::string(data);
}

void downloadLabelFormat() {
  if (!chooseLabelFile()) return;
  std::string fileText = state().chosenFileName + ".LBL";
  std::string memIdNumber;
  if (state().settings.namingMode == 3) {
    memIdNumber = enterMemIdNumber();
    if (memIdNumber.empty()) return clearDownloadRows();
    fileText += " To MEMID " + memIdNumber + " ";
  }
  sendLabelFormat(fileText, memIdNumber);
}

}  // namespace vostra
