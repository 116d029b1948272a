#include "platform/screen/CursesPainter.h"

#define NCURSES_NOMACROS
#include <curses.h>

#include "platform/screen/Cp437.h"

namespace vostra {
namespace {

chtype narrowGlyph(std::uint8_t code) {
  if (code >= 32 && code < 127) return code;
  if (auto letter = cp437::lineDrawingLetter(code)) return NCURSES_ACS(*letter);
  return static_cast<chtype>(cp437::asciiFallback(code));
}

}  // namespace

short CursesPainter::pairFor(int foreground, int background) {
  // Pairs are made on first use and cached by combination: foreground 7 on background 1 is slot
  // 57. A failed init_pair leaves the slot at 0, so the next call tries again.
  short& pair = pairs_[static_cast<std::size_t>(foreground * 8 + background)];
  if (pair == 0 && nextPair_ < COLOR_PAIRS &&
      init_pair(nextPair_, static_cast<short>(terminalColour(foreground)),
                static_cast<short>(terminalColour(background))) == OK)
    pair = nextPair_++;
  return pair;  // 0, the terminal's own colours, when no pair is left
}

void CursesPainter::paint(int row, int column, const Cell& cell) {
  int foreground = foregroundOf(cell.attr);
  int background = backgroundOf(cell.attr);
  attr_t attributes = A_NORMAL;
  // Pairs cover foregrounds 0 to 7 only: 12 becomes colour 4 in bold.
  if (foreground >= 8) attributes |= A_BOLD;
  if (blinks(cell.attr)) attributes |= A_BLINK;
  short pair = 0;
  if (colours_)
    pair = pairFor(foreground & 7, background);
  else if (background != 0)
    attributes |= A_REVERSE;  // no colours: a light background is inverse video

  if (unicode_) {
    wchar_t text[2] = {static_cast<wchar_t>(cp437::toUnicode(cell.ch)), L'\0'};
    cchar_t glyph;
    setcchar(&glyph, text, attributes, pair, nullptr);
    mvadd_wch(row - 1, column - 1, &glyph);
  } else {
    mvaddch(row - 1, column - 1, narrowGlyph(cell.ch) | attributes | COLOR_PAIR(pair));
  }
}

}  // namespace vostra
