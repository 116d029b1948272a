#include "ui/LightBarMenu.h"

#include <string>

#include "platform/screen/Console.h"
#include "ui/BoxDrawing.h"
#include "ui/Layout.h"

namespace vostra {
namespace {

void drawFrame(const MenuDef& menu, int top, int left) {
  Console& con = console();
  con.moveCursor(top, left);
  con.writeLine(boxTop(20));
  con.moveCursor(top + 1, left);
  normalColors();
  con.write(std::string{kDoubleVertical, ' '});
  inverseColors();
  con.write(menu[0]);
  normalColors();
  con.writeLine(std::string{' ', kDoubleVertical});
  con.moveCursor(top + 2, left);
  con.writeLine(boxRow(kLeftTee, std::string(20, kSingleHorizontal), kRightTee));
}

void drawItems(const MenuDef& menu, int itemCount, int selection, int top, int left) {
  Console& con = console();
  for (int i = 1; i <= itemCount; ++i) {
    con.moveCursor(top + 2 + i, left);
    normalColors();
    con.write(std::string{kDoubleVertical, ' '});
    if (i == selection) inverseColors();
    con.write(menu[static_cast<std::size_t>(i)]);
    normalColors();
    con.writeLine(std::string{' ', kDoubleVertical});
  }
  con.moveCursor(top + itemCount + 3, left);
  con.write(boxBottom(20));
}

}  // namespace

void runMenu(const MenuDef& menu, int itemCount, int& selection, int topRow, int leftColumn) {
  const KeyText up{'\0', 72}, down{'\0', 80};
  drawFrame(menu, topRow, leftColumn);
  for (;;) {
    drawItems(menu, itemCount, selection, topRow, leftColumn);
    KeyText key = console().waitKey();
    if (key == "\x1b") {
      selection = 0;
      return;
    }
    if (key == "\r") break;
    if (key == up && --selection < 1) selection = itemCount;
    if (key == down && ++selection > itemCount) selection = 1;
  }
  if (selection > 0) {
    normalColors();
    console().moveCursor(topRow + 2 + selection, leftColumn + 1);
    console().write("<" + menu[static_cast<std::size_t>(selection)] + ">");
  }
}

void runRememberedMenu(Menu& menu, int itemCount, int topRow, int leftColumn) {
  if (menu.selection == 0) menu.selection = menu.lastSelection;
  menu.lastSelection = menu.selection;
  runMenu(menu.def, itemCount, menu.selection, topRow, leftColumn);
}

}  // namespace vostra
