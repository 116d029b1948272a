#include "flash/FlashProgramming.h"

#include <string>

#include "app/ProgramState.h"
#include "flash/DownloadMenu.h"
#include "flash/HostFileSelection.h"
#include "platform/Console.h"
#include "printer/DirectoryReader.h"
#include "printer/PrinterCommand.h"
#include "ui/Layout.h"
#include "ui/LightBarMenu.h"

namespace vostra {
namespace {

constexpr char kDirectoryLetters[] = {'L', 'G', 'F'};

// Blanks the list menu box and the rows below it before returning to the flash menu.
void leaveListMenu() {
  Console& con = console();
  for (int row = 5; row <= 11; ++row) {
    con.moveCursor(row, 54);
    con.write(std::string(24, ' '));
  }
  con.setViewport(11, 24);
  con.clearViewport();
}

// A confirmation that starts on the No item; true for the Yes item. On No or Esc the
// confirmation rows are cleared again.
bool confirmModuleOperation(const std::string& title) {
  Menu& yesNo = state().yesNoMenu;
  yesNo.def[0] = title;
  yesNo.selection = 1;
  console().setViewport(12, 24);
  console().clearViewport();
  runMenu(yesNo.def, 2, yesNo.selection, 12, 30);
  if (yesNo.selection == 2) return true;
  console().clearViewport();
  return false;
}

// Sends `command` with the channel's line end; the flash menu closes the channel.
void sendModuleCommand(const std::string& command) {
  ProgramState& s = state();
  s.printer.openChannel(s.portSpec + s.handshakeOptions);
  s.printer.writeLine(command);
  console().clearViewport();
}

}  // namespace

void runFlashMenu() {
  ProgramState& s = state();
  for (;;) {
    s.printer.closeChannel();
    console().setViewport(3, 24);
    runRememberedMenu(s.flashMenu, 5, 3, 15);
    switch (s.flashMenu.selection) {
      case 0:
        flushKeyboard();
        console().clearViewport();
        return;
      case 1: runListFilesMenu(); break;
      case 2: runDownloadMenu(); break;
      case 3: printStoredLabelFormat(); break;
      case 4: copyModuleBToA(); break;
      case 5: clearModuleA(); break;
    }
  }
}

void runListFilesMenu() {
  ProgramState& s = state();
  for (;;) {
    s.printer.closeChannel();
    console().setViewport(5, 24);
    runRememberedMenu(s.listMenu, 3, 5, 54);
    if (s.listMenu.selection == 0) return leaveListMenu();
    readDirectory(kDirectoryLetters[s.listMenu.selection - 1]);
  }
}

void printStoredLabelFormat() {
  ProgramState& s = state();
  if (!readDirectory('L')) return;
  enterLabelFormatName();
  console().setViewport(12, 24);
  console().clearViewport();
  if (s.selectionCancelled) return;
  console().moveCursor(14, 1);
  showCentered("Printing Label Format: " + s.labelFormatName, true);
  for (const std::string& part : PrinterCommand::printStoredFormat(s.labelFormatName))
    s.printer.write(part);
  s.printer.closeChannel();
}

void copyModuleBToA() {
  if (confirmModuleOperation(" Copy Mod B to A? ")) sendModuleCommand(PrinterCommand::copyModuleBToA());
}

void clearModuleA() {
  if (confirmModuleOperation("  CLEAR MODULE A? ")) sendModuleCommand(PrinterCommand::clearModuleA());
}

}  // namespace vostra
