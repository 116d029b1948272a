/*
 * Compares the emulated screen with what a test expects and builds the message for a mismatch.
 * Colour checks go cell by cell through spanIs, which inverseExactly calls three times to cover a
 * row. Text checks compare a whole row as one string or, for a region, as lists of cells, so that
 * a difference can be given as a column. Both pad the expected text by characters, because one
 * character may take several bytes.
 */
#include "ScreenAssertions.h"

#include <string>
#include <vector>

namespace vostra::e2e {
namespace {

// The characters of a UTF-8 text, one a cell.
std::vector<std::string> cellsOf(std::string_view text) {
  std::vector<std::string> cells;
  for (unsigned char byte : text) {
    // A byte of the form 10xxxxxx continues the character before it, and any other starts a new
    // cell: E2 95 90 78 gives two cells, the box line and "x". The test for an empty list keeps
    // back() valid when the text starts with a continuation byte.
    if ((byte & 0xC0) != 0x80 || cells.empty()) cells.emplace_back();
    cells.back() += static_cast<char>(byte);
  }
  return cells;
}

std::vector<std::string> cellsOfRow(const VtermGrid& screen, int row) {
  std::vector<std::string> cells;
  for (int col = 1; col <= screen.cols(); ++col) cells.push_back(screen.cell(row, col).text);
  return cells;
}

// `text` padded with spaces to `width` cells.
std::vector<std::string> paddedCells(std::string_view text, int width) {
  std::vector<std::string> cells = cellsOf(text);
  // A text wider than the screen is not cut, so it can never equal the row and shows up as a
  // difference.
  if (static_cast<int>(cells.size()) < width) cells.resize(static_cast<std::size_t>(width), " ");
  return cells;
}

std::string joined(const std::vector<std::string>& cells) {
  std::string text;
  for (const auto& cell : cells) text += cell;
  return text;
}

// The index of the first cell where the two differ.
std::size_t firstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  // When one list is the start of the other, the result is the length of the shorter.
  std::size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  return at;
}

std::string numbered(char mark, int row, const std::vector<std::string>& cells) {
  std::string label = std::to_string(row);
  // The mark, the number right-aligned in four places and " |" take 7 characters, as in "+   4 |".
  // The caret line in regionReads counts on that width, and a row number of more than four digits
  // would make the padding count wrap round.
  return std::string(1, mark) + std::string(4 - label.size(), ' ') + label + " |" + joined(cells) + "|\n";
}

}  // namespace

// An empty range, with `last` below `first`, passes without looking at a cell.
testing::AssertionResult spanIs(const VtermGrid& screen, int row, int first, int last, bool inverse) {
  for (int col = first; col <= last; ++col) {
    Cell cell = screen.cell(row, col);
    if ((inverse ? isInverse(cell) : isNormal(cell))) continue;
    return testing::AssertionFailure() << "row " << row << " column " << col << " ('" << cell.text << "') shows fg "
                                       << visibleForeground(cell) << " on bg " << visibleBackground(cell)
                                       << ", expected " << (inverse ? "inverse" : "normal") << " over columns "
                                       << first << "-" << last << "\n"
                                       << screen.dump();
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult inverseExactly(const VtermGrid& screen, int row, int first, int last) {
  // For a span that starts in column 1 this range is 1 to 0 and passes, as does the one after a
  // span that reaches the last column.
  if (auto before = spanIs(screen, row, 1, first - 1, false); !before) return before;
  if (auto span = spanIs(screen, row, first, last, true); !span) return span;
  return spanIs(screen, row, last + 1, screen.cols(), false);
}

testing::AssertionResult rowReads(const VtermGrid& screen, int row, std::string_view text) {
  std::string actual = screen.text(row);
  std::string expected(text);
  // Pad by cells, not bytes: count UTF-8 lead bytes.
  int cells = 0;
  for (unsigned char byte : expected) cells += (byte & 0xC0) != 0x80;
  if (cells < screen.cols()) expected.append(static_cast<std::size_t>(screen.cols() - cells), ' ');
  if (actual == expected) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "row " << row << " reads\n  [" << actual << "]\nexpected\n  [" << expected
                                     << "]\n"
                                     << screen.dump();
}

testing::AssertionResult regionReads(const VtermGrid& screen, int top, const std::vector<std::string>& picture) {
  const int bottom = top + static_cast<int>(picture.size()) - 1;
  // Checked before the loop, so that no row outside the screen is read.
  if (top < 1 || bottom > screen.rows())
    return testing::AssertionFailure() << "rows " << top << " to " << bottom << " are not all on the screen";
  std::string diff;
  int wrong = 0;
  for (int row = top; row <= bottom; ++row) {
    const auto expected = paddedCells(picture[static_cast<std::size_t>(row - top)], screen.cols());
    const auto actual = cellsOfRow(screen, row);
    if (actual == expected) {
      // Matching rows go into the diff too, so a failure shows the region without gaps.
      diff += numbered(' ', row, actual);
      continue;
    }
    ++wrong;
    const std::size_t column = firstDifference(expected, actual);
    diff += numbered('-', row, expected) + numbered('+', row, actual);
    // `column` counts from 0: a first difference at index 7 gives 14 spaces, which puts the caret
    // under the wrong cell, and the text says column 8.
    diff += std::string(7 + column, ' ') + "^ column " + std::to_string(column + 1) + "\n";
  }
  if (wrong == 0) return testing::AssertionSuccess();
  auto failure = testing::AssertionFailure() << "rows " << top << " to " << bottom << ": " << wrong << " of "
                                             << picture.size() << " differ (- expected, + on the screen)\n"
                                             << diff;
  // A region of the screen's full height is already shown completely by the diff, so the dump is
  // left out.
  if (bottom - top + 1 < screen.rows()) failure << "the whole screen:\n" << screen.dump();
  return failure;
}

// Only the characters count here: a row of spaces in inverse passes.
testing::AssertionResult screenBlank(const VtermGrid& screen) {
  const std::string blank(static_cast<std::size_t>(screen.cols()), ' ');
  for (int row = 1; row <= screen.rows(); ++row)
    if (screen.text(row) != blank)
      return testing::AssertionFailure() << "row " << row << " is not blank\n" << screen.dump();
  return testing::AssertionSuccess();
}

}  // namespace vostra::e2e
