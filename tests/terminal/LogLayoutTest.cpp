/*
 * Checks the text pieces of the log file and the panel positions of received bytes, each as a
 * plain function of its arguments. File and panel use different columns: characters start at 58 in
 * a file row but at 61 on the panel.
 */
#include <gtest/gtest.h>

#include <string>

#include "terminal/LogLayout.h"
#include "terminal/ReceivedByte.h"

namespace vostra {
namespace {

TEST(ReceivedByte, HexTextAndShownCharacter) {
  struct Case { int byte; const char* hex; char shown; };
  // The values sit at the edges of the range shown as itself, 32 to 126. Anything outside it
  // becomes a space, while its hex text always has two digits.
  constexpr Case cases[] = {{'A', "41", 'A'}, {13, "0D", ' '}, {127, "7F", ' '}, {200, "C8", ' '},
                            {0, "00", ' '},   {32, "20", ' '}, {126, "7E", '~'}, {255, "FF", ' '}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.byte);
    EXPECT_EQ(hexText(static_cast<std::uint8_t>(c.byte)), c.hex);
    EXPECT_EQ(shownCharacter(static_cast<std::uint8_t>(c.byte)), c.shown);
  }
}

// A place takes three hex columns and one character column: place 17 gives 4 + 3 * 17 = 55 and 61
// + 17 = 78.
TEST(ReceivedByte, PanelColumnsOfFirstAndLastPlace) {
  EXPECT_EQ(hexColumn(0), 4);
  EXPECT_EQ(characterColumn(0), 61);
  EXPECT_EQ(hexColumn(17), 55);
  EXPECT_EQ(characterColumn(17), 78);
}

TEST(LogLayout, HeaderPutsItsFieldsAtTheirColumns) {
  const std::string header = logHeader("09:05:07");
  // Stops the test on a wrong length, because substr(58) throws when the header is shorter than
  // that.
  ASSERT_EQ(header.size(), 73u);
  EXPECT_EQ(header.substr(0, 9), std::string(9, ' '));
  EXPECT_EQ(header.substr(9, 15), "ASCII HEX VALUE");
  EXPECT_EQ(header.substr(24, 6), std::string(6, ' '));
  EXPECT_EQ(header.substr(30, 20), "Start Time: 09:05:07");
  EXPECT_EQ(header.substr(50, 8), std::string(8, ' '));
  EXPECT_EQ(header.substr(58), "ACSII CHARACTER");
}

TEST(LogLayout, RuleIsSeventySixSingleLines) { EXPECT_EQ(logRule(), std::string(76, '\xC4')); }

TEST(LogLayout, RowGapPutsTheCharactersAtColumn58) {
  struct Case { int rowFill; std::size_t spaces; };
  constexpr Case cases[] = {{0, 57}, {2, 51}, {5, 42}, {17, 6}, {18, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rowFill);
    EXPECT_EQ(logRowGap(c.rowFill), std::string(c.spaces, ' '));
    // Entries plus gap always fill 57 columns: 3 * 5 + 42 for five bytes, 3 * 18 + 3 for a full
    // row.
    EXPECT_EQ(3 * static_cast<std::size_t>(c.rowFill) + logRowGap(c.rowFill).size() + 1, 58u);
  }
  // Three spaces stand for each place that was filled before logging began.
  EXPECT_EQ(logAlignment(5), std::string(15, ' '));
  EXPECT_EQ(logAlignment(0), "");
  EXPECT_EQ(logEntry("0D"), " 0D");
}

// Thirty spaces also put the stop time's caption under the header's "Start Time:", which begins at
// the same column.
TEST(LogLayout, StopLineIsCentredWithThirtySpaces) {
  EXPECT_EQ(logStopLine("12:34:56"), std::string(30, ' ') + "Stop Time: 12:34:56");
}

}  // namespace
}  // namespace vostra
