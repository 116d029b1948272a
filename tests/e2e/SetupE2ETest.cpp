// Setup mode on the real binary: the serial choices reach the StatusLine on row 25.

#include <gtest/gtest.h>

#include <string>

#include "FirstScreen.h"
#include "Harness.h"

namespace vostra::e2e {
namespace {

// Setup menu: box rows 7 to 18 at column 25, item i on row 9 + i. Sub-menus: box from row
// 13 at column 41, title on row 14, item i on row 15 + i. Items are inverse on columns
// c + 2 to c + 19 when highlighted.
bool setupItemHighlighted(const VtermGrid& screen, int item) {
  return screen.text(8, 27, 44) == "    SETUP MENU    " && isInverse(screen.cell(9 + item, 27)) &&
         isInverse(screen.cell(9 + item, 44));
}

bool subMenuHighlighted(const VtermGrid& screen, std::string_view title, int item) {
  return screen.text(14, 43, 60) == title && isInverse(screen.cell(15 + item, 43)) &&
         isInverse(screen.cell(15 + item, 60));
}

class SetupE2E : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(waitForMainMenu(util)) << util.dump();
    util.keyDown();
    util.keyDown();
    ASSERT_TRUE(waitForMainMenu(util, 3)) << util.dump();
    util.keyEnter();
    ASSERT_TRUE(waitSetup(2)) << util.dump();  // opens on "    Baud Rate     "
  }

  bool waitSetup(int item) {
    return util.waitUntil([&] { return setupItemHighlighted(util.screen(), item); });
  }
  bool waitSubMenu(std::string_view title, int item) {
    return util.waitUntil([&] { return subMenuHighlighted(util.screen(), title, item); });
  }
  bool waitStatus(std::string_view portSpec) {
    return util.waitUntil([&] { return util.text(25, 2, 80).starts_with(statusLine(portSpec)); });
  }
  // From the setup menu on `from`, opens item `to`'s sub-menu (which opens on
  // `current`), moves `moves` items (negative: up), chooses it and waits for the
  // StatusLine to show `portSpec`.
  void choose(int from, int to, std::string_view title, int current, int moves, std::string_view portSpec) {
    for (int i = from; i < to; ++i) util.keyDown();
    ASSERT_TRUE(waitSetup(to)) << util.dump();
    util.keyEnter();
    ASSERT_TRUE(waitSubMenu(title, current)) << util.dump();
    for (int i = 0; i < moves; ++i) util.keyDown();
    for (int i = 0; i > moves; --i) util.keyUp();
    ASSERT_TRUE(waitSubMenu(title, current + moves)) << util.dump();
    util.keyEnter();
    ASSERT_TRUE(waitStatus(portSpec)) << util.dump();
    ASSERT_TRUE(waitSetup(to)) << util.dump();
  }

  UtilProcess util;
};

TEST_F(SetupE2E, SerialChoicesShowOnTheStatusLineEndingInColumn78) {
  choose(2, 2, "    BAUD RATE     ", 5, +1, "COM1:19200,N,8,1");
  choose(2, 3, "    PARITY BIT    ", 3, -2, "COM1:19200,E,8,1");
  choose(3, 4, "    DATA BITS     ", 2, -1, "COM1:19200,E,7,1");
  choose(4, 5, "     STOP BIT     ", 1, +1, "COM1:19200,E,7,2");

  const std::string expected = statusLine("COM1:19200,E,7,2");
  ASSERT_EQ(expected.size(), 77u);
  EXPECT_TRUE(rowReads(util.screen(), 25, " " + expected));
  EXPECT_TRUE(inverseExactly(util.screen(), 25, 2, 78));
  EXPECT_TRUE(rowReads(util.screen(), 24, ""));  // the redraw leaves row 24 blank

  // Esc leaves setup mode; the main menu comes back on "    Setup Mode    " and the
  // settings stay.
  util.keyEsc();
  ASSERT_TRUE(waitForMainMenu(util, 3, "COM1:19200,E,7,2")) << util.dump();
  EXPECT_TRUE(rowReads(util.screen(), 25, " " + expected));
  // The menu's rows may arrive before the rest of the frame: wait for the cleared rows.
  EXPECT_TRUE(util.waitUntil([&] {
    for (int row = 10; row <= 24; ++row)
      if (!rowReads(util.screen(), row, "")) return false;
    return true;
  })) << util.dump();
}

TEST_F(SetupE2E, EscInASubMenuChangesNothing) {
  util.keyEnter();
  ASSERT_TRUE(waitSubMenu("    BAUD RATE     ", 5)) << util.dump();
  util.keyUp();
  ASSERT_TRUE(waitSubMenu("    BAUD RATE     ", 4)) << util.dump();
  util.keyEsc();
  ASSERT_TRUE(waitSetup(2)) << util.dump();
  ASSERT_TRUE(util.waitUntil([&] { return util.row(14).find("BAUD RATE") == std::string::npos; })) << util.dump();
  EXPECT_TRUE(rowReads(util.screen(), 25, " " + statusLine()));
  EXPECT_TRUE(inverseExactly(util.screen(), 25, 2, 77));

  // Opened again, the baud menu highlights what is in force, not where Esc was pressed.
  util.keyEnter();
  EXPECT_TRUE(waitSubMenu("    BAUD RATE     ", 5)) << util.dump();
}

}  // namespace
}  // namespace vostra::e2e
