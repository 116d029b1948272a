/*
 * Drives the light-bar menu with keys typed ahead and checks the selection it leaves and the box
 * it paints. With its corner at row 3, column 30, the box has the title in row 4, a divider in row
 * 5 and item n in row 5 + n. The menu runs until Enter or Esc, so each key list ends in one of
 * them.
 */
#include <gtest/gtest.h>

#include "support/ConsoleFixture.h"
#include "ui/LightBarMenu.h"

namespace vostra {
namespace {

const KeyText kUp{'\0', 72}, kDown{'\0', 80}, kLeft{'\0', 75}, kF1{'\0', 59};
// Each text is 18 characters wide and fills columns 32 to 49; columns 31 and 50 are left for the
// brackets that mark a choice.
const MenuDef kMainMenu{"     MAIN MENU    ", " Flash Programming", "   Terminal Mode  ", "    Setup Mode    "};

class LightBarMenuTest : public testing::ConsoleTest {
 protected:
  void SetUp() override {
    console.setColors(7, 0);
    console.setViewport(2, 24);
    console.clearViewport();
  }

  // Runs the main menu box (3 items at row 3, column 30) with `keys` typed.
  int run(int selection, std::initializer_list<KeyText> keys, int items = 3) {
    terminal.type(keys);
    runMenu(console, kMainMenu, items, selection, 3, 30);
    return selection;
  }
  bool itemHighlighted(int item) { return inverseAt(5 + item, 32); }
};

TEST_F(LightBarMenuTest, DrawsTheBoxWithTitleAndItems) {
  run(1, {"\x1b"});
  EXPECT_EQ(rowText(3, 30, 51), "\xC9" + std::string(20, '\xCD') + "\xBB");
  EXPECT_EQ(rowText(4, 30, 51), "\xBA      MAIN MENU     \xBA");
  EXPECT_EQ(rowText(5, 30, 51), "\xC7" + std::string(20, '\xC4') + "\xB6");
  EXPECT_EQ(rowText(7, 30, 51), "\xBA    Terminal Mode   \xBA");
  EXPECT_EQ(rowText(9, 30, 51), "\xC8" + std::string(20, '\xCD') + "\xBC");
  EXPECT_FALSE(inverseAt(4, 31));
  EXPECT_TRUE(inverseAt(4, 32));
  EXPECT_TRUE(inverseAt(4, 49));
  EXPECT_FALSE(inverseAt(4, 50));
  EXPECT_EQ(rowText(10, 30, 51), std::string(22, ' '));
}

TEST_F(LightBarMenuTest, KeysMoveTheHighlightAndWrapAround) {
  struct Case {
    int start;
    std::initializer_list<KeyText> keys;
    int result;
  };
  // From selection 0, Down goes to 1 and Up to 3, while Enter alone returns 0, the same result as
  // Esc.
  const Case cases[] = {
      {1, {kUp, "\r"}, 3},
      {3, {kDown, "\r"}, 1},
      {1, {kDown, kDown, "\r"}, 3},
      {2, {"\r"}, 2},
      {1, {"a", kLeft, kF1, "\x03", "\r"}, 1},
      {0, {kDown, "\r"}, 1},
      {0, {kUp, "\r"}, 3},
      {0, {"\r"}, 0},
      {2, {kDown, "\x1b"}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.start, c.keys), c.result);
}

TEST_F(LightBarMenuTest, OneItemStaysHighlighted) {
  EXPECT_EQ(run(1, {kUp, kDown, "\r"}, 1), 1);
}

TEST_F(LightBarMenuTest, EnterMarksTheChoiceWithBrackets) {
  run(2, {"\r"});
  EXPECT_EQ(rowText(7, 30, 51), "\xBA<   Terminal Mode  >\xBA");
  EXPECT_FALSE(itemHighlighted(2));
}

// The result is 0, yet item 2, where the bar stood, stays inverse; its bracket column is blank,
// unlike after Enter.
TEST_F(LightBarMenuTest, EscLeavesTheLastHighlightInInverseVideo) {
  EXPECT_EQ(run(1, {kDown, "\x1b"}), 0);
  EXPECT_TRUE(itemHighlighted(2));
  EXPECT_FALSE(itemHighlighted(1));
  EXPECT_EQ(rowText(7, 31, 31), " ");
}

// Esc sets selection to 0, so the item to reopen on is remembered apart from it. The bar reached
// item 3 before the first Esc, but the next Enter gives 1; choosing item 2 with Enter changes the
// remembered item, and the later Esc leaves it at 2.
TEST_F(LightBarMenuTest, RememberedSelectionAfterEscAndAfterAChoice) {
  Menu menu{kMainMenu, 1};  // opens on item 1
  terminal.type({kDown, kDown, "\x1b"});
  runRememberedMenu(console, menu, 3, 3, 30);
  EXPECT_EQ(menu.selection, 0);
  terminal.type({"\r"});
  runRememberedMenu(console, menu, 3, 3, 30);
  EXPECT_EQ(menu.selection, 1) << "after Esc, the item highlighted when the menu was opened";
  terminal.type({kDown, "\r"});
  runRememberedMenu(console, menu, 3, 3, 30);
  terminal.type({"\x1b"});
  runRememberedMenu(console, menu, 3, 3, 30);
  terminal.type({"\r"});
  runRememberedMenu(console, menu, 3, 3, 30);
  EXPECT_EQ(menu.selection, 2) << "after a choice, the chosen item";
}

}  // namespace
}  // namespace vostra
