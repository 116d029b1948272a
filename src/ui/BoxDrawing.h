#pragma once
// The line-drawing characters of the screens (code page 437) and the rows built from
// them: menu and text field boxes, the terminal panel, the rules.

#include <string>
#include <string_view>

namespace vostra {

inline constexpr char kTopLeft = '\xC9', kTopRight = '\xBB';
inline constexpr char kBottomLeft = '\xC8', kBottomRight = '\xBC';
inline constexpr char kDoubleHorizontal = '\xCD', kDoubleVertical = '\xBA';
inline constexpr char kSingleHorizontal = '\xC4', kSingleVertical = '\xB3';
// Tees where a single line meets a double one: from the sides of a box, and from its
// top and bottom edges.
inline constexpr char kLeftTee = '\xC7', kRightTee = '\xB6';
inline constexpr char kDownTee = '\xD1', kUpTee = '\xCF';

// `left`, `middle`, `right`.
inline std::string boxRow(char left, std::string_view middle, char right) {
  return left + std::string(middle) + right;
}
// The top and the bottom edge of a double-lined box with `inner` columns inside.
inline std::string boxTop(int inner) {
  return boxRow(kTopLeft, std::string(static_cast<std::size_t>(inner), kDoubleHorizontal), kTopRight);
}
inline std::string boxBottom(int inner) {
  return boxRow(kBottomLeft, std::string(static_cast<std::size_t>(inner), kDoubleHorizontal),
                kBottomRight);
}

}  // namespace vostra
