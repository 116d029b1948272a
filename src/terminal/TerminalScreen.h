#pragma once
// The fixed picture of terminal mode on rows 2 to 22: two help lines, the boxed echo
// line (row 5), the column headings (row 7) and the framed panel of received bytes
// (rows 8 to 22, body rows 9 to 21).

#include <string>

#include "platform/screen/Console.h"

namespace vostra {

inline constexpr int kEchoRow = 5;

// Row 5: 186, 78 spaces, 186.
std::string echoLineRow();
// Rows 9 to 21: 186, 57 spaces, 179, 20 spaces, 186.
std::string emptyBodyRow();

// Draws rows 2 to 22, assuming the viewport rows 2 to 24 are cleared; normal colours after.
void drawTerminalScreen(Console& console);
// Writes the 13 empty body rows from row 9 with line ends (the cursor must be at row 9,
// column 1 of a viewport that reaches row 22).
void drawEmptyPanel(Console& console);

}  // namespace vostra
