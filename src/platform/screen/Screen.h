#pragma once
// The 80 x 25 cells that the console models and a terminal backend shows.

#include <array>
#include <cstdint>

namespace vostra {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;

// A cell's colours are a PC text attribute: bits 0-3 foreground, 4-6 background, 7 blink.
struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

inline constexpr int foregroundOf(std::uint8_t attr) { return attr & 0x0F; }
inline constexpr int backgroundOf(std::uint8_t attr) { return (attr >> 4) & 0x07; }
inline constexpr bool blinks(std::uint8_t attr) { return (attr & 0x80) != 0; }

// The terminal's colour number (ANSI and terminfo setaf order: red, green, yellow, blue,
// magenta, cyan, white) for a PC colour 0 to 7 (blue, green, cyan, red, magenta, brown,
// grey).
inline constexpr int terminalColour(int pcColour) {
  constexpr int kColours[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kColours[pcColour & 7];
}

struct Screen {
  std::array<Cell, kScreenRows * kScreenColumns> cells{};
  int cursorRow = 1;     // where the visible cursor stands, 1-based
  int cursorColumn = 1;  // 1 to 80 (a pending wrap shows in column 80)
  bool cursorVisible = true;
  bool blockCursor = false;  // the tall block shape (scan lines 1 to 11)

  Cell& at(int row, int column) { return cells[(row - 1) * kScreenColumns + (column - 1)]; }
  const Cell& at(int row, int column) const {
    return cells[(row - 1) * kScreenColumns + (column - 1)];
  }
};

}  // namespace vostra
