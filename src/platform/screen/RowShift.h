#pragma once
// How the rows of one picture moved up within a block to make the next: the console's
// viewport scrolls, and a terminal told of the scroll passes on only the cells that
// came in or changed instead of every cell of the block.

#include <optional>

#include "platform/screen/Screen.h"

namespace vostra {

// Rows `top` to `bottom` (1-based) moved up by `count`: row r shows what row r + count
// showed, and the last `count` rows of the block came in new.
struct RowShift {
  int top = 1;
  int bottom = 1;
  int count = 0;
  friend bool operator==(const RowShift&, const RowShift&) = default;
};

// The shift that leaves the fewest rows of `after` to paint over `before`, within the
// rows that differ from the first to the last; none when no shift leaves more rows as
// they are than staying put, or fewer than two.
std::optional<RowShift> rowsMovedUp(const Screen& before, const Screen& after);

// `screen` as a terminal shows it after the shift: rows moved up, the incoming rows
// left as they were (the caller paints them in full).
void shiftRowsUp(Screen& screen, const RowShift& shift);

}  // namespace vostra
