#pragma once
// The boxed light-bar menu: Up and Down move the highlight, Enter chooses, Esc gives 0.

#include "app/ProgramState.h"

namespace vostra {

// Draws `menu` with `itemCount` items, box top-left at (topRow, leftColumn), and
// returns when Enter or Esc is pressed; `selection` is the item highlighted first and,
// on return, the chosen item or 0 after Esc.
void runMenu(const MenuDef& menu, int itemCount, int& selection, int topRow, int leftColumn);

// Opens `menu` under the remembered-selection convention: a 0 selection falls back to
// the remembered one, which then becomes the one opened.
void runRememberedMenu(Menu& menu, int itemCount, int topRow, int leftColumn);

}  // namespace vostra
