#pragma once
// Checks on the emulated screen that explain themselves when they fail: each returns a
// testing::AssertionResult naming the first cell that is wrong and showing the picture.
//
//   EXPECT_TRUE(inverseExactly(util.screen(), 1, 12, 68));      // the title bar
//   EXPECT_TRUE(rowReads(util.screen(), 25, " [COM1:9600,N,8,1], ..."));

#include <gtest/gtest.h>

#include <string_view>

#include "VtermGrid.h"

namespace vostra::e2e {

// Columns `first` to `last` of `row` are inverse (black on light grey) and every other
// column of the row is normal (light grey on black).
testing::AssertionResult inverseExactly(const VtermGrid& screen, int row, int first, int last);
// Columns `first` to `last` of `row` all inverse (true) or all normal (false).
testing::AssertionResult spanIs(const VtermGrid& screen, int row, int first, int last, bool inverse);
// The whole row reads `text` (UTF-8), padded with spaces to the screen's width.
testing::AssertionResult rowReads(const VtermGrid& screen, int row, std::string_view text);
// Every row of the screen is blank.
testing::AssertionResult screenBlank(const VtermGrid& screen);

}  // namespace vostra::e2e
