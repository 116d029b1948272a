#pragma once
// The boxed light-bar menu: Up and Down move the highlight, Enter chooses, Esc gives 0.

#include <array>
#include <string>


namespace vostra {

class Console;

// A menu's title (element 0) and up to 10 captions, each exactly 18 characters.
using MenuDef = std::array<std::string, 11>;

// A menu with the selection its screen keeps and the remembered selection. The screen
// that shows a menu owns it, for as long as the session lasts.
struct Menu {
  MenuDef def;
  int selection = 0;
  int lastSelection = 0;
};

// Draws `menu` on `console` with `itemCount` items, box top-left at (topRow, leftColumn), and
// returns when Enter or Esc is pressed; `selection` is the item highlighted first and,
// on return, the chosen item or 0 after Esc.
void runMenu(Console& console, const MenuDef& menu, int itemCount, int& selection, int topRow,
             int leftColumn);

// Opens `menu` under the remembered-selection convention: a 0 selection falls back to
// the remembered one, which then becomes the one opened.
void runRememberedMenu(Console& console, Menu& menu, int itemCount, int topRow, int leftColumn);

}  // namespace vostra
