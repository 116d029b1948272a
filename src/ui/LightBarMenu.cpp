/*
 * Shows a boxed menu and turns keys into a selection. The frame is drawn once, while the items are
 * redrawn in full before each key, so the highlight moves without any erasing. The caller's
 * selection changes in place as keys arrive.
 */
#include "ui/LightBarMenu.h"

#include "platform/screen/Console.h"
#include <string>

#include "ui/BoxDrawing.h"
#include "ui/Layout.h"

namespace vostra {
namespace {

void drawFrame(Console& console, const MenuDef& menu, int top, int left) {
  console.moveCursor(top, left);
  console.writeLine(boxTop(20));
  console.moveCursor(top + 1, left);
  normalColors(console);
  console.write(std::string{kDoubleVertical, ' '});
  inverseColors(console);
  console.write(menu[0]);
  normalColors(console);
  console.writeLine(std::string{' ', kDoubleVertical});
  console.moveCursor(top + 2, left);
  console.writeLine(boxRow(kLeftTee, std::string(20, kSingleHorizontal), kRightTee));
}

void drawItems(Console& console, const MenuDef& menu, int itemCount, int selection, int top,
               int left) {
  for (int i = 1; i <= itemCount; ++i) {
    console.moveCursor(top + 2 + i, left);
    normalColors(console);
    console.write(std::string{kDoubleVertical, ' '});
    if (i == selection) inverseColors(console);
    console.write(menu[static_cast<std::size_t>(i)]);
    normalColors(console);
    console.writeLine(std::string{' ', kDoubleVertical});
  }
  console.moveCursor(top + itemCount + 3, left);
  console.write(boxBottom(20));
}

}  // namespace

void runMenu(Console& console, const MenuDef& menu, int itemCount, int& selection, int topRow,
             int leftColumn) {
  const KeyText up{'\0', 72}, down{'\0', 80};
  drawFrame(console, menu, topRow, leftColumn);
  for (;;) {
    drawItems(console, menu, itemCount, selection, topRow, leftColumn);
    KeyText key = console.waitKey();
    if (key == "\x1b") {
      selection = 0;
      return;
    }
    if (key == "\r") break;
    // The selection moves only when the key matches, then wraps: with 3 items, Up on 1 gives 0 and
    // becomes 3, Down on 3 gives 4 and becomes 1.
    if (key == up && --selection < 1) selection = itemCount;
    if (key == down && ++selection > itemCount) selection = 1;
  }
  // The marked caption, 1 + 18 + 1 characters, fills the box's 20 inner columns and replaces the
  // highlight.
  if (selection > 0) {
    normalColors(console);
    console.moveCursor(topRow + 2 + selection, leftColumn + 1);
    console.write("<" + menu[static_cast<std::size_t>(selection)] + ">");
  }
}

void runRememberedMenu(Console& console, Menu& menu, int itemCount, int topRow, int leftColumn) {
  if (menu.selection == 0) menu.selection = menu.lastSelection;
  // Saved before the menu runs, so it holds the item the menu opens on: opened on 3 and left with
  // Esc, the selection is 0 and the next opening falls back to 3.
  menu.lastSelection = menu.selection;
  runMenu(console, menu.def, itemCount, menu.selection, topRow, leftColumn);
}

}  // namespace vostra
