/*
 * Drives the flash menu with scripted keys, then checks the bytes that reach the printer end and
 * the rows on the screen. Keys typed up front are there as soon as the menu reads; steps queued
 * with when or atMenu supply later keys once their condition holds, and watch samples the screen
 * along the way. Several steps take the closing of the printer channel as the sign that an
 * operation is over. Each script includes an Esc for the flash menu, which lets the run return.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flash/FlashProgramming.h"
#include "flash/FlashFlowTest.h"

namespace vostra {
namespace {

using testing::kDown;
using testing::kEnter;
using testing::kUp;
const KeyText kEsc = testing::kEscKey;

using FlashProgrammingTest = testing::FlashFlowTest;

// Two Downs from item 1 reach item 3. The name is typed in lower case and must go out, and be
// shown, in upper case.
TEST_F(FlashProgrammingTest, PrintSampleLabelPrintsTheNamedFormatOnTheListingsChannel) {
  reply = "SHIP LABEL\rMY LABEL\r";
  std::string printingRow;
  terminal.type({kDown, kDown, kEnter});
  when([&] { return rowText(14, 50, 73) == "Enter Label Format Name:"; },
       {"m", "y", " ", "l", "a", "b", "e", "l", kEnter});
  when([&] { return !channel.isOpen(); }, {kEsc});
  // Keeps the first row 14 seen after the final E command has arrived; later calls leave it alone,
  // so clearing the row afterwards does no harm.
  watch = [&] {
    if (printingRow.empty() && printer.hasReceived("E\r")) printingRow = rowText(14);
  };
  runFlashMenu();
  EXPECT_EQ(printer.received(), std::string("\x02WL\r") + "\x02L\r" + "rMY LABEL\r" + "E\r");
  EXPECT_EQ(printingRow.substr(0, 60),
            std::string(24, ' ') + "Printing Label Format: MY LABEL" + std::string(5, ' '));
  EXPECT_TRUE(steps.empty());
}

TEST_F(FlashProgrammingTest, PrintSampleLabelWithoutAReplyAsksForNoName) {
  bool prompted = false;
  std::string messageRow;
  terminal.type({kDown, kDown, kEnter});
  atMenu({kEsc});
  // messageRow is overwritten at each call with the channel closed, so the value compared is the
  // one from the last such call.
  watch = [&] {
    if (rowText(14, 50, 73) == "Enter Label Format Name:") prompted = true;
    if (!channel.isOpen()) messageRow = rowText(15);
  };
  runFlashMenu();
  EXPECT_FALSE(prompted);
  EXPECT_EQ(printer.received(), "\x02WL\r");
  EXPECT_EQ(messageRow, std::string(28, ' ') + "No Response From Printer" + std::string(28, ' '))
      << "the message stays while the flash menu is shown again";
}

// Enter accepts the empty name and the Esc behind it leaves the menu, so the listing request is
// the whole traffic.
TEST_F(FlashProgrammingTest, PrintSampleLabelWithAnEmptyNameSendsNothingMore) {
  reply = "SHIP LABEL\r";
  terminal.type({kDown, kDown, kEnter});
  when([&] { return rowText(14, 50, 73) == "Enter Label Format Name:"; }, {kEnter, kEsc});
  runFlashMenu();
  EXPECT_EQ(printer.received(), "\x02WL\r");
}

struct ModuleCase {
  const char* what;
  std::vector<KeyText> keys;
  std::string bytes;
};

// Three Downs reach item 4, the copy, and one Up wraps from item 1 to item 5, the clear. Esc in a
// confirmation returns to the menu, hence the second Esc. The literal "\x02" "C" is split because
// C is a hex digit: "\x02C" would be the single byte 0x2C.
const ModuleCase kModuleCases[] = {
    {"copy, Yes", {kDown, kDown, kDown, kEnter, kDown, kEnter, kEsc}, "\x02" "C\r\r"},
    {"clear, Yes", {kUp, kEnter, kDown, kEnter, kEsc}, "\x02qA\r\r"},
    {"copy, No", {kDown, kDown, kDown, kEnter, kEnter, kEsc}, ""},
    {"copy, Esc", {kDown, kDown, kDown, kEnter, kEsc, kEsc}, ""},
    {"clear, No", {kUp, kEnter, kEnter, kEsc}, ""},
    {"clear, Esc", {kUp, kEnter, kEsc, kEsc}, ""},
    {"the confirmation starts on No again after a Yes",
     {kDown, kDown, kDown, kEnter, kDown, kEnter, kEnter, kEnter, kEsc},
     "\x02" "C\r\r"},
    {"the yes item wraps from No with Up", {kUp, kEnter, kUp, kEnter, kEsc}, "\x02qA\r\r"},
};

TEST_F(FlashProgrammingTest, ModuleOperationsSendTheirCommandOnlyOnYes) {
  for (const ModuleCase& c : kModuleCases) {
    // A new pair for each case, so that the bytes compared belong to that case alone.
    testing::PtyPair printerEnd;
    FlashProgramming fresh(session());  // its menus on their first items
    for (const KeyText& key : c.keys) terminal.type(key);
    terminal.type({"x", "y"});  // typed ahead while the last operation ran
    fresh.run();
    EXPECT_EQ(printerEnd.received(), c.bytes) << c.what;
    EXPECT_FALSE(terminal.keysLeft()) << c.what << ": keys typed ahead are discarded";
    for (int row = 3; row <= 24; ++row) EXPECT_EQ(rowText(row), std::string(80, ' ')) << c.what;
  }
}

TEST_F(FlashProgrammingTest, ConfirmationsShowTheirTitleWithNoHighlighted) {
  std::vector<std::string> titles;
  std::vector<int> items;
  terminal.type({kDown, kDown, kDown, kEnter});
  when([] { return true; }, {kEsc});
  when([] { return true; }, {kDown, kEnter});  // the menu reopens on item 4
  when([] { return true; }, {kEsc, kEsc});
  // Calls made while the menu is showing are filtered out by the title, so each confirmation must
  // add exactly one entry.
  watch = [&] {
    std::string title = rowText(13, 32, 49);
    if (title != " Copy Mod B to A? " && title != "  CLEAR MODULE A? ") return;
    titles.push_back(title);
    items.push_back(highlighted(12, 30, 2));
  };
  runFlashMenu();
  EXPECT_EQ(titles, (std::vector<std::string>{" Copy Mod B to A? ", "  CLEAR MODULE A? "}));
  EXPECT_EQ(items, (std::vector<int>{1, 1}));
}

// Enter stores the item and Esc does not: the first run leaves from item 3, yet the next one opens
// on item 1.
TEST_F(FlashProgrammingTest, MenusReopenOnTheRememberedItem) {
  std::vector<int> flashItems, listItems;
  terminal.type({kDown, kDown, kEsc});  // leaves with item 3 highlighted
  runFlashMenu();
  // Opens on item 1 (remembered), then lists graphic files, then fonts.
  when([&] { flashItems.push_back(highlighted(3, 15, 5)); return true; }, {kEnter});
  when([&] { listItems.push_back(highlighted(5, 54, 3)); return true; }, {kDown, kEnter});
  // A step without keys holds back the next one until the channel has closed, so the list menu is
  // sampled after the listing.
  when([&] { return !channel.isOpen(); }, {});
  when([&] { listItems.push_back(highlighted(5, 54, 3)); return true; }, {kDown, kEnter});
  when([&] { return !channel.isOpen(); }, {});
  when([&] { listItems.push_back(highlighted(5, 54, 3)); return true; }, {kEsc});
  when([&] { flashItems.push_back(highlighted(3, 15, 5)); return true; }, {kEsc});
  runFlashMenu();
  EXPECT_EQ(flashItems, (std::vector<int>{1, 1}));
  EXPECT_EQ(listItems, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(printer.received(), "\x02WG\r\x02WF\r");
}

TEST_F(FlashProgrammingTest, LeavingTheListMenuBlanksItsBoxAndTheListing) {
  std::vector<std::string> afterLeaving;
  terminal.type({kEnter, kEnter});  // list label formats
  reply = "SHIP LABEL\r";
  atMenu({kEsc});
  when([] { return true; }, {kEsc});
  // One step is left once the first Esc has been typed, so the 20 rows are taken at the flash
  // menu, before its own Esc. Columns 37 to 80 make 44 characters.
  watch = [&] {
    if (steps.size() != 1 || !afterLeaving.empty()) return;
    for (int row = 5; row <= 24; ++row) afterLeaving.push_back(rowText(row, 37, 80));
  };
  runFlashMenu();
  ASSERT_EQ(afterLeaving.size(), 20u);
  for (const std::string& row : afterLeaving) EXPECT_EQ(row, std::string(44, ' '));
}

}  // namespace
}  // namespace vostra
