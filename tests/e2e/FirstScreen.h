#pragma once
// What the first screen and the main menu look like, for every end-to-end test that
// starts at the main menu or comes back to it.

#include <string>
#include <string_view>
#include <vector>

#include "ScreenAssertions.h"
#include "UtilProcess.h"
#include "VtermGrid.h"

namespace vostra::e2e {

inline constexpr std::string_view kTitle = " KORVANE VOSTRA MODEL 7316 LABEL PRINTER UTILITY PROGRAM ";
inline constexpr int kTitleFirstColumn = 12;

// The StatusLine for `portSpec` with the default graphics, naming and sample settings,
// as written from column 2 of row 25.
inline std::string statusLine(std::string_view portSpec = "COM1:9600,N,8,1") {
  return " [" + std::string(portSpec) + "], Normal Graphics, Save with DOS Filename" + std::string(17, ' ');
}

// A row that holds `box` (code page 437 bytes) from `column` on and blanks elsewhere.
inline std::string boxRow(int column, std::string_view box, int width = 80) {
  std::string row(static_cast<std::size_t>(column - 1), ' ');
  row += utf8FromCp437(box);
  int used = column - 1 + static_cast<int>(box.size());
  if (used < width) row.append(static_cast<std::size_t>(width - used), ' ');
  return row;
}

// The main menu box (rows 3 to 9, columns 30 to 51), as its seven rows of cp437 bytes.
inline std::string mainMenuBoxRow(int index) {
  static const std::string rows[] = {
      "\xC9" + std::string(20, '\xCD') + "\xBB",
      "\xBA      MAIN MENU     \xBA",
      "\xC7" + std::string(20, '\xC4') + "\xB6",
      "\xBA  Flash Programming \xBA",
      "\xBA    Terminal Mode   \xBA",
      "\xBA     Setup Mode     \xBA",
      "\xC8" + std::string(20, '\xCD') + "\xBC",
  };
  return rows[index];
}

// The text of the whole first screen, row 1 to 25: the title, the main menu box, the
// StatusLine for `portSpec`, blank elsewhere (which item is highlighted does not show).
inline std::vector<std::string> firstScreenPicture(std::string_view portSpec = "COM1:9600,N,8,1") {
  std::vector<std::string> rows = {std::string(kTitleFirstColumn - 1, ' ') + std::string(kTitle), ""};
  for (int i = 0; i < 7; ++i) rows.push_back(boxRow(30, mainMenuBoxRow(i)));
  rows.resize(24);  // rows 10 to 24 are blank
  rows.push_back(" " + statusLine(portSpec));
  return rows;
}

// The row of main menu item `item` (1 to 3).
inline int mainMenuItemRow(int item) { return 5 + item; }

// The main menu stands complete with `item` highlighted: every box row in place, the
// title and that item inverse on columns 32 to 49, the other items normal.
inline testing::AssertionResult mainMenuShows(const VtermGrid& screen, int item) {
  for (int i = 0; i < 7; ++i)
    if (screen.text(3 + i, 30, 51) != utf8FromCp437(mainMenuBoxRow(i)))
      return testing::AssertionFailure() << "main menu row " << 3 + i << " reads [" << screen.text(3 + i, 30, 51)
                                         << "]\n"
                                         << screen.dump();
  if (auto title = inverseExactly(screen, 4, 32, 49); !title) return title;
  for (int i = 1; i <= 3; ++i) {
    auto result = i == item ? inverseExactly(screen, mainMenuItemRow(i), 32, 49)
                            : spanIs(screen, mainMenuItemRow(i), 1, screen.cols(), false);
    if (!result) return result;
  }
  return testing::AssertionSuccess();
}

// Waits until the main menu shows `item` highlighted and the StatusLine shows `portSpec`
// (with the default graphics, naming and sample settings) complete.
inline bool waitForMainMenu(UtilProcess& util, int item = 1, std::string_view portSpec = "COM1:9600,N,8,1") {
  const std::string status = statusLine(portSpec);
  return util.waitUntil([&] {
    return util.text(25, 2, 80).starts_with(status) && static_cast<bool>(mainMenuShows(util.screen(), item));
  });
}

}  // namespace vostra::e2e
