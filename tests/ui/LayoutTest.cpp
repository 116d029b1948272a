/*
 * Checks centring, frame lines and key flushing on an 80-column screen: centerText by its returned
 * string or exception, the rest by acting on the fixture's console and reading back rows, cursor
 * or remaining keys.
 */
#include <gtest/gtest.h>

#include "platform/base/ErrorCondition.h"
#include "support/ConsoleFixture.h"
#include "ui/Layout.h"

namespace vostra {
namespace {

TEST(CenterText, HalvesRoundToEven) {
  struct Case {
    int length;
    int spaces;
  };
  constexpr Case cases[] = {{12, 34}, {13, 34}, {15, 32}, {20, 30}, {21, 30}, {22, 29}, {23, 28},
                            {25, 28}, {27, 26}, {38, 21}, {57, 12}, {59, 10}, {79, 0},  {80, 0},
                            {81, 0},  {0, 40}};
  for (const auto& c : cases) {
    std::string text(static_cast<std::size_t>(c.length), 'x');
    EXPECT_EQ(centerText(text), std::string(static_cast<std::size_t>(c.spaces), ' ') + text)
        << "length " << c.length;
  }
}

// Length 81 comes to -0.5, which still rounds to 0; 82 comes to -1, the first negative padding.
TEST(CenterText, EightyTwoCharactersOrMoreRaiseFive) {
  for (int length : {82, 200}) {
    try {
      centerText(std::string(static_cast<std::size_t>(length), 'x'));
      ADD_FAILURE() << "no condition for length " << length;
    } catch (const ErrorCondition& condition) {
      EXPECT_EQ(condition.number(), 5);
    }
  }
}

using ScreenLayout = testing::ConsoleTest;

TEST_F(ScreenLayout, FrameLinesOnTheLastRowDoNotScroll) {
  console.setViewport(12, 24);
  drawFrameLine(console);
  console.moveCursor(24, 1);
  drawFrameLine(console);
  EXPECT_EQ(rowText(12), std::string(80, '\xC4'));
  EXPECT_EQ(rowText(24), std::string(80, '\xC4'));
  // A scroll would have moved the line from row 24 up to here.
  EXPECT_EQ(rowText(23), std::string(80, ' '));
}

TEST_F(ScreenLayout, ShowCenteredWritesFromTheCursorAndEndsTheLineWhenAsked) {
  console.setViewport(12, 24);
  console.clearViewport();
  console.moveCursor(13, 1);
  showCentered(console, "READ ABORTED", true);
  // Twelve characters get 34 spaces, so the text starts in column 35.
  EXPECT_EQ(rowText(13, 35, 46), "READ ABORTED");
  EXPECT_EQ(console.cursorRow(), 14);
  showCentered(console, "Printing Sample Label", false);
  EXPECT_EQ(rowText(14, 31, 51), "Printing Sample Label");
  EXPECT_EQ(console.cursorRow(), 14);
}

TEST_F(ScreenLayout, FlushKeyboardDiscardsEveryKeyTypedAhead) {
  terminal.type({"a", FakeTerminal::extended(59), "\r"});
  flushKeyboard(console);
  EXPECT_FALSE(terminal.keysLeft());
}

}  // namespace
}  // namespace vostra
