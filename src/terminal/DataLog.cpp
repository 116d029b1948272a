/*
 * Logs received bytes in rows: each byte's hex entry goes to the file at once, while its character
 * waits in pendingChars_ until the row ends and follows the entries. A rowFill passed in must
 * count the bytes on the current row, or the characters miss their column.
 */
#include "terminal/DataLog.h"

#include "terminal/LogLayout.h"
#include "terminal/ReceivedByte.h"
#include "ui/Layout.h"

namespace vostra {
namespace {

constexpr int kNoticeRow = 23;

void showNotice(Console& console, std::string_view text) {
  console.moveCursor(kNoticeRow, 1);
  showCentered(console, text, false);
}

}  // namespace

void DataLog::startLog(int rowFill) {
  showNotice(console_, kLogNotice);
  file_.openFile(kLogFileName, FileMode::appending);
  file_.writeLine(logHeader(console_.timeOfDay()));
  file_.writeLine(logRule());
  file_.write(logAlignment(rowFill));
  // Starting with 5 bytes on the row puts 15 blanks in the file and 5 here, keeping both halves
  // aligned.
  pendingChars_ = std::string(static_cast<std::size_t>(rowFill), ' ');
}

void DataLog::logByte(std::string_view hexText, char shownCharacter) {
  file_.write(logEntry(hexText));
  pendingChars_ += shownCharacter;
}

void DataLog::endRow(int rowFill) {
  file_.writeLine(logRowGap(rowFill) + pendingChars_);
  pendingChars_.clear();
}

void DataLog::endLogRow() { endRow(kBytesPerRow); }

void DataLog::flushLogRow(int rowFill) { endRow(rowFill); }

void DataLog::stopLog(int rowFill, bool eraseNotice) {
  if (eraseNotice) showNotice(console_, std::string(kLogNotice.size(), ' '));
  // After a full row nothing is pending, so no stop time is written.
  if (!pendingChars_.empty()) {
    endRow(rowFill);
    file_.writeLine(logStopLine(console_.timeOfDay()));
    file_.writeLine("");
  }
  file_.closeChannel();
}

}  // namespace vostra
