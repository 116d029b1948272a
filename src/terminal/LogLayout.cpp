/*
 * Builds the log's lines as strings without line ends. Each byte takes three columns, so logEntry,
 * logAlignment and logRowGap must change together.
 */
#include "terminal/LogLayout.h"

#include "ui/BoxDrawing.h"
#include "ui/Layout.h"

namespace vostra {

std::string logHeader(std::string_view timeOfDay) {
  return repeated(9, ' ') + "ASCII HEX VALUE" + repeated(6, ' ') + "Start Time: " +
         std::string(timeOfDay) + repeated(8, ' ') + "ACSII CHARACTER";
}

std::string logRule() { return repeated(76, kSingleHorizontal); }

std::string logEntry(std::string_view hexText) {
  std::string entry(1, ' ');
  entry.append(hexText);
  return entry;
}

// For 5 bytes, 15 columns of entries plus 42 spaces make 57; a full row of 18 leaves 3.
std::string logRowGap(int rowFill) { return repeated(57 - 3 * rowFill, ' '); }

std::string logAlignment(int rowFill) { return repeated(3 * rowFill, ' '); }

std::string logStopLine(std::string_view timeOfDay) {
  return centerText("Stop Time: " + std::string(timeOfDay));
}

}  // namespace vostra
