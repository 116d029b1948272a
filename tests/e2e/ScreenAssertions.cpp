#include "ScreenAssertions.h"

#include <string>

namespace vostra::e2e {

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

testing::AssertionResult screenBlank(const VtermGrid& screen) {
  const std::string blank(static_cast<std::size_t>(screen.cols()), ' ');
  for (int row = 1; row <= screen.rows(); ++row)
    if (screen.text(row) != blank)
      return testing::AssertionFailure() << "row " << row << " is not blank\n" << screen.dump();
  return testing::AssertionSuccess();
}

}  // namespace vostra::e2e
