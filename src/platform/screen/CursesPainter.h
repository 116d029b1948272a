#pragma once
// Puts console cells on the curses screen: the code page 437 glyph (a Unicode character
// in a UTF-8 locale; a line-drawing or ASCII stand-in otherwise) in the cell's colours,
// bright foregrounds in bold and the blink bit as blinking.

#include <array>
#include <cstdint>

#include "platform/screen/Screen.h"

namespace vostra {

class CursesPainter {
 public:
  CursesPainter(bool unicode, bool colours) : unicode_(unicode), colours_(colours) {}

  // Row and column count from 1, as on the console.
  void paint(int row, int column, const Cell& cell);

 private:
  short pairFor(int foreground, int background);

  bool unicode_;
  bool colours_;
  std::array<short, 64> pairs_{};  // per foreground 0-7 and background 0-7; 0: not made yet
  short nextPair_ = 1;
};

}  // namespace vostra
