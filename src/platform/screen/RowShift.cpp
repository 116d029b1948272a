/*
 * Finds a scroll by trying upward distances within the block of differing rows and counting the
 * rows each leaves correct, then applies a found shift to a screen.
 */
#include "platform/screen/RowShift.h"

#include <algorithm>

namespace vostra {
namespace {

bool sameRow(const Screen& a, int rowA, const Screen& b, int rowB) {
  return std::equal(&a.at(rowA, 1), &a.at(rowA, 1) + kScreenColumns, &b.at(rowB, 1));
}

// Rows of the block that `after` shows as `before` did `count` rows lower.
int matchesAt(const Screen& before, const Screen& after, int top, int bottom, int count) {
  int matches = 0;
  for (int row = top; row + count <= bottom; ++row) matches += sameRow(after, row, before, row + count);
  return matches;
}

}  // namespace

std::optional<RowShift> rowsMovedUp(const Screen& before, const Screen& after) {
  int top = 1;
  while (top <= kScreenRows && sameRow(before, top, after, top)) ++top;
  if (top > kScreenRows) return {};
  // Row `top` differs, so the loop stops there at the latest and needs no bound.
  int bottom = kScreenRows;
  while (sameRow(before, bottom, after, bottom)) --bottom;
  RowShift best{top, bottom, 0};
  // The floor of one makes a single matching row too little; on a tie the smaller count stays.
  int bestMatches = std::max(1, matchesAt(before, after, top, bottom, 0));
  for (int count = 1; count < bottom - top; ++count) {
    const int matches = matchesAt(before, after, top, bottom, count);
    if (matches > bestMatches) {
      best.count = count;
      bestMatches = matches;
    }
  }
  if (best.count == 0) return {};
  return best;
}

void shiftRowsUp(Screen& screen, const RowShift& shift) {
  // Top down, so that each source row is read before it is overwritten.
  for (int row = shift.top; row + shift.count <= shift.bottom; ++row)
    std::copy_n(&screen.at(row + shift.count, 1), kScreenColumns, &screen.at(row, 1));
}

}  // namespace vostra
