#include "terminal/DataLog.h"

#include "app/ProgramState.h"
#include "platform/Console.h"
#include "terminal/LogLayout.h"
#include "terminal/ReceivedByte.h"
#include "ui/Layout.h"

namespace vostra {
namespace {

constexpr int kNoticeRow = 23;

void showNotice(std::string_view text) {
  console().moveCursor(kNoticeRow, 1);
  showCentered(text, false);
}

}  // namespace

void DataLog::startLog(int rowFill) {
  showNotice(kLogNotice);
  HostFile& file = state().hostFile;
  file.openFile(kLogFileName, FileMode::appending);
  file.writeLine(logHeader(console().timeOfDay()));
  file.writeLine(logRule());
  file.write(logAlignment(rowFill));
  pendingChars_ = std::string(static_cast<std::size_t>(rowFill), ' ');
}

void DataLog::logByte(std::string_view hexText, char shownCharacter) {
  state().hostFile.write(logEntry(hexText));
  pendingChars_ += shownCharacter;
}

void DataLog::endRow(int rowFill) {
  state().hostFile.writeLine(logRowGap(rowFill) + pendingChars_);
  pendingChars_.clear();
}

void DataLog::endLogRow() { endRow(kBytesPerRow); }

void DataLog::flushLogRow(int rowFill) { endRow(rowFill); }

void DataLog::stopLog(int rowFill, bool eraseNotice) {
  if (eraseNotice) showNotice(std::string(kLogNotice.size(), ' '));
  HostFile& file = state().hostFile;
  if (!pendingChars_.empty()) {
    endRow(rowFill);
    file.writeLine(logStopLine(console().timeOfDay()));
    file.writeLine("");
  }
  file.closeChannel();
}

}  // namespace vostra
