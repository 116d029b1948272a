// The real program in a real tmux, the way an operator meets it inside tmux or screen:
// TERM as tmux sets it, in a UTF-8 locale and in one without. What tmux holds of the
// first screen is compared cell by cell with the picture the program means: every
// glyph (Unicode frames in UTF-8; tmux's line-drawing set for the frames elsewhere,
// ASCII for the rest) and which cells are inverse. A key moves the highlight.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FirstScreen.h"
#include "TmuxPane.h"
#include "platform/screen/Cp437.h"
#include "platform/screen/Screen.h"

namespace vostra::e2e {
namespace {

// The first screen as code page 437 bytes, row 1 to 25, each 80 wide.
std::vector<std::string> firstScreenCodes() {
  std::vector<std::string> rows(kScreenRows);
  rows[0] = std::string(kTitleFirstColumn - 1, ' ') + std::string(kTitle);
  for (int i = 0; i < 7; ++i) rows[2 + i] = std::string(29, ' ') + mainMenuBoxRow(i);
  rows[24] = " " + statusLine();
  for (std::string& row : rows) row.resize(kScreenColumns, ' ');
  return rows;
}

// The cells that are black on light grey on the first screen with item `item` lit.
bool inverseOnFirstScreen(int row, int column, int item) {
  if (row == 1) return column >= kTitleFirstColumn && column < kTitleFirstColumn + int(kTitle.size());
  if (row == 25) return column >= 2 && column <= 77;
  return (row == 4 || row == mainMenuItemRow(item)) && column >= 32 && column <= 49;
}

// What tmux holds for `code`: its glyph in a UTF-8 locale; otherwise the line letter
// in tmux's line-drawing set, or the ASCII stand-in.
PaneCell expectedCell(std::uint8_t code, bool unicode) {
  if (unicode) return {utf8FromCp437(std::string(1, static_cast<char>(code)))};
  if (code >= 32 && code < 127) return {std::string(1, static_cast<char>(code))};
  if (auto letter = cp437::lineDrawingLetter(code)) return {std::string(1, *letter), 7, 0, true};
  return {std::string(1, cp437::asciiFallback(code))};
}

// The first difference between the pane and the first screen with `item` lit; empty
// when there is none.
std::string differenceFromFirstScreen(const TmuxPane& pane, bool unicode, int item) {
  const std::vector<std::string> codes = firstScreenCodes();
  const auto cells = pane.cells();
  for (int row = 1; row <= kScreenRows; ++row)
    for (int column = 1; column <= kScreenColumns; ++column) {
      const PaneCell want = expectedCell(static_cast<std::uint8_t>(codes[row - 1][column - 1]), unicode);
      const PaneCell& got = cells[row - 1][column - 1];
      const bool inverse = inverseOnFirstScreen(row, column, item);
      if (got.text != want.text || got.lineDrawing != want.lineDrawing ||
          got.foreground != (inverse ? 0 : 7) || got.background != (inverse ? 7 : 0))
        return "row " + std::to_string(row) + " column " + std::to_string(column) + ": \"" + got.text + "\"" +
               (got.lineDrawing ? " (line drawing)" : "") + " fg " + std::to_string(got.foreground) + " bg " +
               std::to_string(got.background) + ", wanted \"" + want.text + "\"" +
               (want.lineDrawing ? " (line drawing)" : "") + (inverse ? " inverse" : " normal");
    }
  return {};
}

std::string dump(const TmuxPane& pane) {
  std::string out;
  for (const std::string& row : pane.text()) out += "|" + row + "|\n";
  return out;
}

struct TmuxCase {
  const char* name;
  const char* defaultTerminal;
  const char* locale;
  bool unicode;
};

void PrintTo(const TmuxCase& c, std::ostream* out) { *out << c.name; }

class TmuxE2E : public testing::TestWithParam<TmuxCase> {};

TEST_P(TmuxE2E, TheFirstScreenStandsInTmuxCellForCellAndFollowsTheKeys) {
  if (!TmuxPane::available()) GTEST_SKIP() << "tmux is not installed (scripts/deps.sh installs it)";
  const TmuxCase& c = GetParam();
  TmuxPane pane(c.defaultTerminal, std::string("env -u LC_ALL -u LC_CTYPE -u LINES -u COLUMNS LANG=") + c.locale +
                                       " VOSTRA_COM1=/dev/null/none " + VOSTRA_UTIL_PATH);
  ASSERT_TRUE(pane.waitUntil([&] { return differenceFromFirstScreen(pane, c.unicode, 1).empty(); }))
      << differenceFromFirstScreen(pane, c.unicode, 1) << "\n" << dump(pane);
  pane.sendKeys({"Down"});
  EXPECT_TRUE(pane.waitUntil([&] { return differenceFromFirstScreen(pane, c.unicode, 2).empty(); }))
      << differenceFromFirstScreen(pane, c.unicode, 2) << "\n" << dump(pane);
}

const TmuxCase kTmuxCases[] = {
    {"Tmux256Utf8", "tmux-256color", "C.UTF-8", true},
    {"Tmux256C", "tmux-256color", "C", false},
    {"ScreenUtf8", "screen", "C.UTF-8", true},
    {"ScreenPosix", "screen", "POSIX", false},
};

INSTANTIATE_TEST_SUITE_P(Terminals, TmuxE2E, testing::ValuesIn(kTmuxCases),
                         [](const testing::TestParamInfo<TmuxCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vostra::e2e
