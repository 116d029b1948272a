/*
 * Drives a console through cursor moves, viewports, colours, control characters, keys and pauses,
 * and checks the result in the cells of its screen. Two kinds of state are compared: the console's
 * own cursor, viewport and attribute, which change as text is written, and the fake terminal's
 * counts, which show when a paint, a beep or a look at the input took place. Timing tests read and
 * advance the fixture's clock and count from a fresh present(), because the paint interval runs
 * from the last paint. Rows and columns start at 1, on a screen of 25 rows by 80 columns.
 */
#include <gtest/gtest.h>

#include "platform/base/ErrorCondition.h"
#include "support/ConsoleFixture.h"

namespace vostra {
namespace {

using testing::ConsoleTest;

// Turns a raised condition into its number, with 0 for an action that raised nothing. An exception
// of another type is not caught here and fails the calling test.
int conditionOf(auto&& action) {
  try {
    action();
  } catch (const ErrorCondition& condition) {
    return condition.number();
  }
  return 0;
}

class ConsoleRules : public ConsoleTest {
 protected:
  // The colours are set before the clear because clearing fills the cells with the current
  // attribute; here that leaves 0x07 in them. Tests that run several cases call this again between
  // cases.
  void SetUp() override {
    console.resetViewport();
    console.setColors(7, 0);
    console.clearScreen();
  }
};

TEST_F(ConsoleRules, EightyCharactersOnTheBottomRowLeaveAPendingWrapWithoutScrolling) {
  Console& con = console;
  con.setViewport(5, 10);
  con.moveCursor(10, 1);
  con.moveCursor(9, 1);
  con.write("above");
  con.moveCursor(10, 1);
  // Exactly 80 characters fill row 10, the viewport's bottom row. The wrap is only noted, so
  // "above" is still on row 9 and nothing has scrolled yet.
  con.write(std::string(80, 'x'));
  EXPECT_EQ(rowText(9, 1, 5), "above");
  EXPECT_EQ(con.cursorRow(), 10);
  EXPECT_EQ(con.cursorColumn(), 1);
  con.present();
  EXPECT_EQ(con.screen().cursorColumn, 80) << "the visible cursor stays in column 80";
  // The next character carries out the wrap: the viewport scrolls by one, "above" goes from row 9
  // to 8, the x's from 10 to 9, and "y" lands at row 10, column 1.
  con.write("y");
  EXPECT_EQ(rowText(8, 1, 5), "above");
  EXPECT_EQ(rowText(9), std::string(80, 'x'));
  EXPECT_EQ(rowText(10, 1, 2), "y ");
  EXPECT_EQ(con.cursorColumn(), 2);
}

// The line end uses up the wrap left pending by the 80th character instead of adding a second one,
// so the cursor goes from row 3 to 4 and not to 5.
TEST_F(ConsoleRules, WriteLineOfEightyCharactersMovesToTheNextRowOnce) {
  console.moveCursor(3, 1);
  console.writeLine(std::string(80, 'a'));
  EXPECT_EQ(console.cursorRow(), 4);
  EXPECT_EQ(console.cursorColumn(), 1);
}

TEST_F(ConsoleRules, FitRuleMovesATextThatWouldBeCutToANewRow) {
  struct Case {
    int column;
    std::string text;
    int row;          // where the text starts
    int startColumn;
  };
  // Six cells are left from column 75 to 80. Ten characters do not fit and start on row 6; six fit
  // and stay. Ninety characters fit on no row, but they already start at column 1, so they are not
  // moved and begin on row 5.
  const Case cases[] = {{75, "0123456789", 6, 1}, {75, "012345", 5, 75}, {1, std::string(90, 'z'), 5, 1}};
  for (const auto& c : cases) {
    // Clears what the previous case wrote, since the first two texts begin with the same
    // character.
    SetUp();
    console.moveCursor(5, c.column);
    console.write(c.text);
    EXPECT_EQ(console.screen().at(c.row, c.startColumn).ch, c.text[0]) << c.text;
  }
  // Six characters at column 75 fill the row exactly: pending wrap.
  SetUp();
  console.moveCursor(5, 75);
  console.write("012345");
  // Above the viewport's bottom row a pending wrap is already reported as column 1 of the next
  // row; on the bottom row the reported row stays the same.
  EXPECT_EQ(console.cursorRow(), 6);
  EXPECT_EQ(console.cursorColumn(), 1);
}

TEST_F(ConsoleRules, FitRuleAtTheBottomRowScrollsFirst) {
  console.setViewport(12, 24);
  console.moveCursor(24, 75);
  console.write("0123456789");
  EXPECT_EQ(rowText(24, 1, 10), "0123456789");
  // A blank here shows that no part of the text was written at column 75 before the scroll carried
  // that row up to 23.
  EXPECT_EQ(console.screen().at(23, 75).ch, ' ');
}

TEST_F(ConsoleRules, LineEndOnRowTwentyFiveOutsideTheViewportScrollsTheViewportOnly) {
  Console& con = console;
  con.resetViewport();
  con.moveCursor(25, 1);
  con.write("status");
  con.moveCursor(9, 1);
  con.write("nine");
  con.moveCursor(10, 1);
  con.write("ten");
  con.setViewport(9, 21);
  con.moveCursor(25, 7);
  // Row 25 lies below the viewport 9 to 21, so the line end puts the cursor on row 21 and scrolls
  // rows 9 to 21 once: "nine" is lost, "ten" moves from 10 to 9, and row 25 keeps its text.
  con.writeLine("");
  EXPECT_EQ(con.cursorRow(), 21);
  EXPECT_EQ(rowText(9, 1, 3), "ten");
  EXPECT_EQ(rowText(25, 1, 6), "status");
}

TEST_F(ConsoleRules, TextInTheLastCellOfRowTwentyFiveChangesNothingElse) {
  Console& con = console;
  con.setViewport(2, 24);
  con.moveCursor(24, 1);
  con.write("bottom");
  con.moveCursor(25, 80);
  // Filling the last cell of the screen must not scroll the viewport above it; a scroll would move
  // "bottom" from row 24 to 23.
  con.write("!");
  EXPECT_EQ(rowText(24, 1, 6), "bottom");
  EXPECT_EQ(con.screen().at(25, 80).ch, '!');
}

TEST_F(ConsoleRules, ControlCharacters) {
  Console& con = console;
  con.setViewport(3, 10);
  // Setting the viewport has put the cursor at its top left, row 3, so the line feed leads to row
  // 4.
  con.write("\nA");
  EXPECT_EQ(con.screen().at(4, 1).ch, 'A') << "10 at column 1 gives an empty row first";
  con.write("\tB");
  EXPECT_EQ(con.screen().at(4, 9).ch, 'B') << "tab to column 9";
  con.moveCursor(4, 9);
  // Tab stops are eight columns apart, at 9, 17 and so on. A tab on a stop goes to the next one.
  con.write("\tC");
  EXPECT_EQ(con.screen().at(4, 17).ch, 'C') << "a tab at column 9 writes at least one space";
  con.write("\x08\x1b\x01");
  EXPECT_EQ(rowText(4, 18, 20), "\x08\x1b\x01") << "other control codes are glyphs";
  con.write("\x0b");
  EXPECT_EQ(con.cursorRow(), 3);
  EXPECT_EQ(con.cursorColumn(), 1);
  // One up, two down, two right, one left, starting from row 3, column 1. The step up stops at the
  // viewport's top row, so the moves end at row 5, column 2.
  con.write("\x1e\x1f\x1f\x1c\x1c\x1d");
  EXPECT_EQ(con.cursorRow(), 5);
  EXPECT_EQ(con.cursorColumn(), 2);
  con.moveCursor(5, 80);
  // Right from column 80 goes on to column 1 of the next row, and left from there comes back to
  // column 80.
  con.write("\x1c");
  EXPECT_EQ(con.cursorRow(), 6);
  EXPECT_EQ(con.cursorColumn(), 1);
  con.write("\x1d");
  EXPECT_EQ(con.cursorRow(), 5);
  EXPECT_EQ(con.cursorColumn(), 80);
  con.write("\a");
  EXPECT_EQ(terminal.beeps(), 1);
  EXPECT_EQ(con.cursorColumn(), 80);
  // Clears the viewport and homes the cursor: the "A" on row 4 is gone and the cursor is back on
  // row 3.
  con.write("\x0c");
  EXPECT_EQ(rowText(4, 1, 1), " ");
  EXPECT_EQ(con.cursorRow(), 3);
}

TEST_F(ConsoleRules, ClearsUseTheCurrentColoursAndKeepOtherRows) {
  Console& con = console;
  con.moveCursor(1, 1);
  con.write("title");
  con.setViewport(2, 24);
  con.setColors(0, 7);
  con.clearViewport();
  EXPECT_EQ(rowText(1, 1, 5), "title");
  // The background is in the high four bits and the foreground in the low ones, so 0 on 7 gives
  // 0x70. Rows 1 and 25 lie outside the viewport and are not touched.
  EXPECT_EQ(attrAt(2, 1), 0x70);
  EXPECT_EQ(attrAt(24, 80), 0x70);
  EXPECT_EQ(attrAt(25, 1), 0x07);
  con.setColors(7, 0);
  con.resetViewport();
  con.setViewport(1, 24);
  con.clearScreen();
  EXPECT_EQ(rowText(1, 1, 5), "     ");
  EXPECT_EQ(attrAt(25, 1), 0x07);
  EXPECT_EQ(con.cursorRow(), 1);
  EXPECT_EQ(con.cursorColumn(), 1);
}

TEST_F(ConsoleRules, OutOfRangeArgumentsRaiseFiveAndChangeNothing) {
  Console& con = console;
  con.setViewport(12, 24);
  // A position away from the viewport's top left, so that a refused call that still homed the
  // cursor would be noticed.
  con.moveCursor(14, 3);
  struct Case {
    const char* what;
    std::function<void()> action;
  };
  // The viewport 1 to 26 pairs a good top with a bad bottom: storing the top before checking the
  // bottom would show as 1 instead of 12.
  const Case cases[] = {
      {"row above the viewport", [&] { con.moveCursor(1, 1); }},
      {"row 0", [&] { con.moveCursor(0, 1); }},
      {"column 0", [&] { con.moveCursor(14, 0); }},
      {"column 81", [&] { con.moveCursor(14, 81); }},
      {"viewport from 0", [&] { con.setViewport(0, 10); }},
      {"viewport upside down", [&] { con.setViewport(20, 10); }},
      {"viewport past 25", [&] { con.setViewport(1, 26); }},
      {"foreground 32", [&] { con.setColors(32, 0); }},
      {"background 16", [&] { con.setColors(7, 16); }},
      {"cursor line 32", [&] { con.setCursorVisible(true, 32); }},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(conditionOf(c.action), 5) << c.what;
    EXPECT_EQ(con.viewportTop(), 12) << c.what;
    EXPECT_EQ(con.viewportBottom(), 24) << c.what;
    EXPECT_EQ(con.cursorRow(), 14) << c.what;
    EXPECT_EQ(con.cursorColumn(), 3) << c.what;
    EXPECT_EQ(con.attribute(), 0x07) << c.what;
  }
  EXPECT_EQ(conditionOf([&] { con.moveCursor(25, 2); }), 0) << "row 25 is always addressable";
  EXPECT_EQ(conditionOf([&] { con.setViewport(13, 25); }), 0);
}

// A cell set beside the flow of text: the cursor (a pending wrap included), the
// viewport and the colours stay; the same cell again is no change to paint.
TEST_F(ConsoleRules, PutCellSetsOneCellAndLeavesTheTextFlowAlone) {
  // Row 2, where the cell is set below, lies outside this viewport: putCell addresses the whole
  // screen.
  console.setViewport(22, 24);
  console.moveCursor(24, 1);
  console.setColors(0, 7);
  console.write(std::string(80, 'x'));  // the wrap is pending
  console.present();
  const int before = terminal.presents();
  console.putCell(2, 13, {219, 0x07});
  EXPECT_EQ(console.screen().at(2, 13), (Cell{219, 0x07}));
  EXPECT_EQ(rowText(2, 12, 14), " \xDB ");
  EXPECT_EQ(console.viewportTop(), 22);
  EXPECT_EQ(console.viewportBottom(), 24);
  EXPECT_EQ(console.attribute(), 0x70);
  console.write("y");
  EXPECT_EQ(rowText(23, 1, 2), "xx") << "the pending wrap was kept: the row scrolled up";
  EXPECT_EQ(rowText(24, 1, 2), "y ");
  console.present();
  console.putCell(2, 13, {219, 0x07});
  // The wait is far longer than the paint interval, so a cell wrongly marked as changed would be
  // painted and raise the count. The one paint counted is the present() above.
  console.idle(std::chrono::milliseconds(100));
  EXPECT_EQ(terminal.presents(), before + 1) << "the same cell again changes nothing";
  // One step outside each edge: rows 0 and 26, columns 0 and 81.
  for (auto [row, column] : {std::pair{0, 1}, {26, 1}, {2, 0}, {2, 81}})
    EXPECT_EQ(conditionOf([&] { console.putCell(row, column, {}); }), 5) << row << "," << column;
}

TEST_F(ConsoleRules, BlinkingForegroundsAndBackgroundAliases) {
  // Foregrounds from 16 up set the blink bit 0x80 over the colour less 16. Backgrounds 8 to 15
  // stand for 0 to 7, so 8 becomes 0 here and 15 becomes 7 below, without touching that bit.
  console.setColors(16 + 7, 8);
  EXPECT_EQ(console.attribute(), 0x80 | 0x07);
  console.setColors(15, 15);
  EXPECT_EQ(console.attribute(), 0x7F);
}

TEST_F(ConsoleRules, WaitKeyReturnsAnExtendedKeyWholeWithItsScanCode) {
  terminal.type({FakeTerminal::extended(72), "a"});
  EXPECT_EQ(console.waitKey(), FakeTerminal::extended(72));
  EXPECT_EQ(console.readKeyNoWait(), "a");
  EXPECT_EQ(console.readKeyNoWait(), "");
}

TEST_F(ConsoleRules, PaintsWhenAboutToWaitAtMostEveryTwentyMilliseconds) {
  console.present();
  int before = terminal.presents();
  for (int i = 0; i < 100; ++i) console.write("x");
  EXPECT_EQ(terminal.presents(), before) << "writes never paint";
  double start = clock.monotonicSeconds();
  // This wait returns early without painting, once the change falls due. The next call finds it
  // due and paints it.
  console.idle(std::chrono::milliseconds(100));
  EXPECT_EQ(terminal.presents(), before) << "painted less than 20 ms ago";
  EXPECT_LE(clock.monotonicSeconds() - start, 0.0215) << "the wait ends when the change is due";
  console.idle(std::chrono::milliseconds(100));
  EXPECT_EQ(terminal.presents(), before + 1);
  console.idle(std::chrono::milliseconds(100));
  EXPECT_EQ(terminal.presents(), before + 1) << "nothing changed: nothing to paint";
}

// A loop's own pause: a change not yet due is left for the loop's next pause instead of
// cutting this one short, and is painted there once 20 ms have passed since the last paint.
TEST_F(ConsoleRules, APauseForTheNextPassSleepsItsWholeLengthAndPaintsOnlyWhenDue) {
  console.present();
  const int before = terminal.presents();
  console.write("x");
  double start = clock.monotonicSeconds();
  console.pauseForNextPass(std::chrono::milliseconds(15));
  EXPECT_EQ(terminal.presents(), before) << "painted less than 20 ms ago";
  EXPECT_GE(clock.monotonicSeconds() - start, 0.0149) << "the change does not shorten the pause";
  EXPECT_LE(clock.monotonicSeconds() - start, 0.0151);
  // Whether a paint is due is decided before sleeping. This pause begins 15 ms after the paint and
  // ends at 30 ms, so the change has to wait for the third pause.
  console.pauseForNextPass(std::chrono::milliseconds(15));
  EXPECT_EQ(terminal.presents(), before) << "15 ms since the last paint: not yet";
  console.pauseForNextPass(std::chrono::milliseconds(15));
  EXPECT_EQ(terminal.presents(), before + 1) << "30 ms: due at the loop's next pause";
  console.pauseForNextPass(std::chrono::milliseconds(15));
  EXPECT_EQ(terminal.presents(), before + 1) << "nothing changed: nothing to paint";
}

// A key read since the last paint: what it changed is painted as soon as the paint
// interval allows, the pause cut short to then, so that the operator sees it within
// 20 ms and not after the loop's pause. Once painted, pauses are whole again.
TEST_F(ConsoleRules, AfterAKeyAPauseForTheNextPassEndsWhenTheChangeIsDueAndPaintsIt) {
  struct Case {
    double keyAfterPaint;  // seconds from the last paint to the key
    double firstSleep;     // the pause after the key's change
    bool paintedAtOnce;
  };
  // A key 5 ms after the paint leaves 15 ms of the 20, and one at 19 ms leaves 1 ms; the expected
  // sleeps are a millisecond longer, within the tolerance below. At 25 ms the change is already
  // due, so it is painted first and the full 40 ms are slept.
  const Case cases[] = {{0.005, 0.016, false}, {0.019, 0.002, false}, {0.025, 0.040, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyAfterPaint);
    console.present();
    const int before = terminal.presents();
    clock.advance(c.keyAfterPaint);
    terminal.type("k");
    ASSERT_EQ(console.readKeyNoWait(), "k");
    console.write("k");
    double start = clock.monotonicSeconds();
    console.pauseForNextPass(std::chrono::milliseconds(40));
    EXPECT_EQ(terminal.presents(), before + (c.paintedAtOnce ? 1 : 0));
    EXPECT_NEAR(clock.monotonicSeconds() - start, c.firstSleep, 0.0011);
    console.pauseForNextPass(std::chrono::milliseconds(40));
    EXPECT_EQ(terminal.presents(), before + 1) << "the key's change is painted by the next pass at the latest";
    start = clock.monotonicSeconds();
    console.write("x");
    console.pauseForNextPass(std::chrono::milliseconds(40));
    EXPECT_NEAR(clock.monotonicSeconds() - start, 0.040, 0.0001) << "no key since the paint: the pause is whole";
  }
}

// While the program is busy (a paint, a write waiting for room), the terminal gets to
// take what the keyboard sent, so that each key is decoded near the time it came.
TEST_F(ConsoleRules, APaintAndAWriteWaitLetTheTerminalTakeTheKeyboardsInput) {
  int looks = terminal.inputLooks();
  console.present();
  EXPECT_GT(terminal.inputLooks(), looks) << "a paint";
  looks = terminal.inputLooks();
  console.refresh(std::chrono::milliseconds(100));
  EXPECT_GT(terminal.inputLooks(), looks) << "a write's wait with nothing to paint";
  looks = terminal.inputLooks();
  console.write("x");
  // Moves past the 20 ms interval, so that the refresh below has a change that is due and paints
  // it.
  clock.advance(0.05);
  console.refresh(std::chrono::milliseconds(100));
  EXPECT_GT(terminal.inputLooks(), looks) << "a write's wait that paints";
}

// A wait without a time limit reaches poll as -1; a change not yet painted still
// shortens it to the moment the paint is due.
TEST_F(ConsoleRules, AWaitWithoutATimeLimitEndsOnlyForAPaintOrAnEvent) {
  struct Case { std::chrono::milliseconds timeout; int poll; };
  // Only kNoTimeout may become -1, which makes poll wait without end. Another negative time, such
  // as -3, counts as already over and becomes 0.
  const Case cases[] = {{kNoTimeout, -1}, {std::chrono::milliseconds(0), 0}, {std::chrono::milliseconds(7), 7},
                        {std::chrono::milliseconds(-3), 0}};
  for (const Case& c : cases) EXPECT_EQ(pollTimeout(c.timeout), c.poll) << c.timeout.count();
  console.present();
  console.write("x");
  // refresh returns how long the caller may wait: at most the 20 ms until the paint is due, with 1
  // ms to spare, although no limit was asked for.
  EXPECT_LE(console.refresh(kNoTimeout), std::chrono::milliseconds(21));
  const std::uint64_t before = console.wakeups();
  console.idle(std::chrono::milliseconds(1));
  EXPECT_EQ(console.wakeups(), before + 1);
}

}  // namespace
}  // namespace vostra
