#include "app/StartUp.h"

#include "app/ErrorRecovery.h"
#include "app/ProgramState.h"
#include "app/SetupMode.h"
#include "flash/FlashProgramming.h"
#include "platform/Console.h"
#include "platform/Signals.h"
#include "ui/Layout.h"
#include "terminal/TerminalMode.h"
#include "ui/LightBarMenu.h"

namespace vostra {

void startUp() {
  ProgramState& s = state();
  fillProgramState(s);
  Console& con = console();
  normalColors();
  con.clearScreen();
  inverseColors();
  con.moveCursor(1, 12);
  con.writeLine(s.titleLine);
  con.moveCursor(25, 2);
  con.write(statusLineText(s));
  normalColors();
  con.setViewport(2, 24);
  runMainMenu();
}

void runMainMenu() {
  Menu& menu = state().mainMenu;
  for (;;) {
    runRememberedMenu(menu, 3, 3, 30);
    switch (menu.selection) {
      case 0:
        if (confirmExit()) endProgram();
        break;
      case 1: runFlashMenu(); break;
      case 2: runTerminal(); break;
      case 3: runSetupMode(); break;
    }
    console().setViewport(2, 24);
  }
}

bool confirmExit() {
  Menu& yesNo = state().yesNoMenu;
  yesNo.def[0] = "   EXIT PROGRAM   ";
  yesNo.selection = 2;
  console().setViewport(6, 24);
  runMenu(yesNo.def, 2, yesNo.selection, 6, 41);
  if (yesNo.selection == 2) return true;
  console().clearViewport();
  return false;
}

void endProgram() {
  console().resetViewport();
  normalColors();
  console().clearScreen();
  console().present();
  throw ProgramExit{0};
}

}  // namespace vostra
