// The region comparison of the harness on an emulator fed directly: it passes only when
// every row of the region reads as given, and its message points at the wrong cell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScreenAssertions.h"
#include "VtermGrid.h"

namespace vostra::e2e {
namespace {

struct Case {
  const char* what;
  int top;
  std::vector<std::string> picture;
  bool matches;
  std::string inMessage;  // a piece of the failure message
};

TEST(RegionReads, ComparesTheRowsAsOnePicture) {
  VtermGrid screen(25, 80);
  screen.feed("\x1b[3;5HMAIN\x1b[4;5H\xe2\x95\x90\xe2\x95\x90 x");  // "MAIN" and "══ x" at column 5
  const std::vector<Case> cases = {
      {"the rows as they are, blanks padded", 2, {"", "    MAIN", "    ══ x", ""}, true, ""},
      {"one row of the whole screen", 25, {""}, true, ""},
      {"a character wrong", 3, {"    MAIN", "    ══ y"}, false, "+   4 |    ══ x "},
      {"the caret under the first wrong column", 3, {"    MAIN", "    ══ y"}, false,
       "|\n" + std::string(14, ' ') + "^ column 8\n"},
      {"only the wrong rows are marked", 2, {"", "    MAIN", "    ══ y"}, false, "    3 |    MAIN                "},
      {"a blank that should hold text", 5, {"text"}, false, "-   5 |text "},
      {"text where blanks are expected", 3, {""}, false, "^ column 5"},
      {"how many rows differ", 2, {"", "    MAIN", "    ══ y"}, false, "rows 2 to 4: 1 of 3 differ"},
      {"a region past the last row", 25, {"", ""}, false, "not all on the screen"},
  };
  for (const auto& c : cases) {
    auto result = regionReads(screen, c.top, c.picture);
    EXPECT_EQ(static_cast<bool>(result), c.matches) << c.what << "\n" << result.message();
    EXPECT_NE(std::string(result.message()).find(c.inMessage), std::string::npos)
        << c.what << ": no \"" << c.inMessage << "\" in\n"
        << result.message();
  }
}

}  // namespace
}  // namespace vostra::e2e
