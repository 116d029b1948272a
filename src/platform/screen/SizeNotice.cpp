/*
 * Words the notice for a terminal smaller than the picture, breaking the two halves at spaces only
 * when both do not fit on one line.
 */
#include "platform/screen/SizeNotice.h"

#include <algorithm>
#include <string_view>

#include "platform/screen/Screen.h"

namespace vostra {
namespace {

// `text` broken at spaces into lines of at most `width` characters (a longer word is cut).
void wrapWords(std::string_view text, std::size_t width, std::vector<std::string>& lines) {
  // A width of 0 would cut empty pieces, and the loop would never shorten the text.
  width = std::max<std::size_t>(width, 1);
  while (!text.empty()) {
    std::size_t length = text.size();
    if (length > width) {
      // The search includes index `width` itself, so a word that ends right at the limit stays
      // whole: at width 4, "this one" gives "this" and "one".
      std::size_t space = text.rfind(' ', width);
      length = space == std::string_view::npos || space == 0 ? width : space;
    }
    lines.emplace_back(text.substr(0, length));
    text.remove_prefix(length);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
}

}  // namespace

std::vector<std::string> sizeNoticeLines(int columns, int rows) {
  std::string needed = "This program needs a terminal of at least " + std::to_string(kScreenColumns) + " x " +
                       std::to_string(kScreenRows) + ";";
  std::string actual = "this one is " + std::to_string(columns) + " x " + std::to_string(rows) + ".";
  auto width = static_cast<std::size_t>(std::max(columns, 1));
  std::vector<std::string> lines;
  if (needed.size() + 1 + actual.size() <= width) {
    lines.push_back(needed + " " + actual);
  } else {
    wrapWords(needed, width, lines);
    wrapWords(actual, width, lines);
  }
  return lines;
}

}  // namespace vostra
