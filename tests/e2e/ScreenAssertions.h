#pragma once
// Checks on the emulated screen that explain themselves when they fail: each returns a
// testing::AssertionResult naming the first cell that is wrong and showing the picture.
//
//   EXPECT_TRUE(inverseExactly(util.screen(), 1, 12, 68));      // the title bar
//   EXPECT_TRUE(rowReads(util.screen(), 25, " [COM1:9600,N,8,1], ..."));
//   EXPECT_TRUE(regionReads(util.screen(), 12, {"", box1, box2, box3, ""}));

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "VtermGrid.h"

namespace vostra::e2e {

// Columns `first` to `last` of `row` are inverse (black on light grey) and every other
// column of the row is normal (light grey on black).
testing::AssertionResult inverseExactly(const VtermGrid& screen, int row, int first, int last);
// Columns `first` to `last` of `row` all inverse (true) or all normal (false).
testing::AssertionResult spanIs(const VtermGrid& screen, int row, int first, int last, bool inverse);
// The whole row reads `text` (UTF-8), padded with spaces to the screen's width.
testing::AssertionResult rowReads(const VtermGrid& screen, int row, std::string_view text);
// Rows `top` to `top + picture.size() - 1` read `picture`, one UTF-8 string a row, each
// padded with spaces to the screen's width: a region compared as one picture. A failure
// shows the region as a diff, every row between bars so that blanks show: rows that
// match once, a row that differs as "-" (expected) and "+" (what the screen shows) with
// a caret under its first wrong column.
testing::AssertionResult regionReads(const VtermGrid& screen, int top, const std::vector<std::string>& picture);
// Every row of the screen is blank.
testing::AssertionResult screenBlank(const VtermGrid& screen);

}  // namespace vostra::e2e
