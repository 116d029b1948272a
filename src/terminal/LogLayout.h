#pragma once
// The lines of "LOG.DAT", laid out like terminal mode's panel: for each row of 18
// received bytes, their hexadecimal entries and then, from column 58, their characters.
// Line ends (CR LF) are added by the host file's writeLine.

#include <string>
#include <string_view>

namespace vostra {

inline constexpr std::string_view kLogFileName = "LOG.DAT";
inline constexpr std::string_view kLogNotice = "Logging Data to File (LOG.DAT)";

// 9 spaces, "ASCII HEX VALUE", 6 spaces, "Start Time: " + time, 8 spaces, "ACSII CHARACTER".
std::string logHeader(std::string_view timeOfDay);
// 76 characters 196.
std::string logRule();
// A space and the two hexadecimal digits of one byte.
std::string logEntry(std::string_view hexText);
// The spaces between the hexadecimal entries of a row holding `rowFill` bytes and its
// characters, so that the characters always start at column 58: 57 - 3 x rowFill.
std::string logRowGap(int rowFill);
// The blanks that stand for the `rowFill` bytes already on the panel row when logging
// starts: 3 spaces each.
std::string logAlignment(int rowFill);
// "Stop Time: " + time, centred on 80 columns (30 leading spaces).
std::string logStopLine(std::string_view timeOfDay);

}  // namespace vostra
