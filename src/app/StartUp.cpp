/*
 * Paints the title and status rows, then runs the main menu until the program ends. startUp limits
 * the viewport to rows 2 to 24 before the menu loop, which has no normal way out: endProgram
 * throws ProgramExit.
 */
#include "app/StartUp.h"

#include "app/SetupMode.h"
#include "flash/FlashProgramming.h"
#include "platform/base/Signals.h"
#include "terminal/TerminalMode.h"
#include "ui/Layout.h"
#include "ui/LightBarMenu.h"

namespace vostra {
namespace {

constexpr const char* kTitleLine = " KORVANE VOSTRA MODEL 7316 LABEL PRINTER UTILITY PROGRAM ";

}  // namespace

void startUp(Session& session) {
  normalColors(session.console);
  session.console.clearScreen();
  inverseColors(session.console);
  session.console.moveCursor(1, 12);
  session.console.writeLine(kTitleLine);
  session.console.moveCursor(25, 2);
  session.console.write(statusLineText(session.settings));
  normalColors(session.console);
  session.console.setViewport(2, 24);
  runMainMenu(session);
}

void runMainMenu(Session& session) {
  Menu menu{{"     MAIN MENU    ", " Flash Programming", "   Terminal Mode  ", "    Setup Mode    "}, 1};
  // Made once, outside the loop, so that the setup menus keep their selections between visits.
  FlashProgramming flash(
      {session.console, session.printer, session.hostFile, session.fileSystem, session.settings});
  SetupMode setup(session.console, session.settings);
  for (;;) {
    runRememberedMenu(session.console, menu, 3, 3, 30);
    switch (menu.selection) {
      case 0:
        if (confirmExit(session.console)) endProgram(session.console);
        break;
      case 1: flash.run(); break;
      case 2:
        // The open text is composed at each entry, so it follows the latest setup choices.
        runTerminal(session.console, session.printer, session.hostFile, openText(session.settings));
        break;
      case 3: setup.run(); break;
    }
    // An activity can leave another viewport behind, as setup mode does with rows 7 to 24.
    session.console.setViewport(2, 24);
  }
}

bool confirmExit(Console& console) {
  // The menu opens on Yes; any result other than 2 keeps the program running.
  int selection = 2;
  console.setViewport(6, 24);
  runMenu(console, {"   EXIT PROGRAM   ", "       No         ", "       Yes        "}, 2, selection,
          6, 41);
  if (selection == 2) return true;
  console.clearViewport();
  return false;
}

void endProgram(Console& console) {
  console.resetViewport();
  normalColors(console);
  console.clearScreen();
  console.present();
  throw ProgramExit{0};
}

}  // namespace vostra
