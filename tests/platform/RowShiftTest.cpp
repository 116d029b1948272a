/*
 * Compares a numbered picture with an edited copy and expects rowsMovedUp to name the block of
 * rows that moved up, or nullopt when none did. Some cases edit the copy through shiftRowsUp
 * itself. Where a shift is expected, the same function replays it on the old picture, which ties
 * the reported top, bottom and count to what a shift does.
 */
#include "platform/screen/RowShift.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace vostra {
namespace {

// A picture whose every row differs from every other.
Screen numberedRows() {
  // In one column, rows differ by 7 times their distance, at most 168 over 25 rows, so the cast to
  // a byte cannot make two equal.
  Screen screen;
  for (int row = 1; row <= kScreenRows; ++row)
    for (int column = 1; column <= kScreenColumns; ++column)
      screen.at(row, column).ch = static_cast<std::uint8_t>(row * 7 + column);
  return screen;
}

void fillRow(Screen& screen, int row, std::uint8_t ch) {
  for (int column = 1; column <= kScreenColumns; ++column) screen.at(row, column).ch = ch;
}

struct Case {
  const char* what;
  std::function<void(Screen&)> change;
  std::optional<RowShift> shift;
};

TEST(RowShiftTest, FindsTheBlockThatMovedUpAndHowFar) {
  const Case cases[] = {
      {"nothing changed", [](Screen&) {}, std::nullopt},
      {"one cell changed", [](Screen& s) { s.at(12, 40).ch = '*'; }, std::nullopt},
      {"two rows changed in place", [](Screen& s) { fillRow(s, 3, 'a'), fillRow(s, 20, 'b'); }, std::nullopt},
      {"the terminal panel scrolled two rows",
       [](Screen& s) {
         shiftRowsUp(s, {9, 21, 2});
         fillRow(s, 20, 'x'), fillRow(s, 21, 'y');
       },
       RowShift{9, 21, 2}},
      {"scrolled one row, and the row that was being filled changed too",
       [](Screen& s) {
         // Set before the shift, so the mark travels from row 21 to row 20.
         s.at(21, 30).ch = '!';
         shiftRowsUp(s, {9, 21, 1});
         fillRow(s, 21, 'z');
       },
       RowShift{9, 21, 1}},
      {"the whole screen scrolled three rows",
       [](Screen& s) {
         shiftRowsUp(s, {1, 25, 3});
         for (int row = 23; row <= 25; ++row) fillRow(s, row, ' ');
       },
       RowShift{1, 25, 3}},
      {"rows moved down, not up",
       [](Screen& s) {
         // From the bottom up, so each row is copied before it is overwritten.
         for (int row = 25; row > 5; --row)
           for (int column = 1; column <= kScreenColumns; ++column) s.at(row, column) = s.at(row - 1, column);
       },
       std::nullopt},
  };
  for (const Case& c : cases) {
    const Screen before = numberedRows();
    Screen after = before;
    c.change(after);
    EXPECT_EQ(rowsMovedUp(before, after), c.shift) << c.what;
    if (!c.shift) continue;
    // Shifted as the terminal shifts it, the old picture matches the new one everywhere
    // but in the rows that came in and the cells that changed besides.
    Screen shifted = before;
    shiftRowsUp(shifted, *c.shift);
    // The last count rows came in new: for {9, 21, 2} rows 9 to 19 are compared, 20 and 21 are
    // not.
    for (int row = c.shift->top; row <= c.shift->bottom - c.shift->count; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        if (row == 21 - c.shift->count && column == 30) continue;
        EXPECT_EQ(shifted.at(row, column), after.at(row, column)) << c.what << " row " << row;
      }
    }
  }
}

}  // namespace
}  // namespace vostra
