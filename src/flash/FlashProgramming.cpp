/*
 * Runs the flash menu and carries out its choices on the printer channel. The loops in run and
 * runListFilesMenu close the channel and set the viewport again on every round, so an action may
 * return with the channel open and its own viewport in place. The two module operations share one
 * path: a confirmation, then sendModuleCommand.
 */
#include "flash/FlashProgramming.h"

#include <string>

#include "flash/HostFileSelection.h"
#include "printer/DirectoryReader.h"
#include "printer/PrinterCommand.h"
#include "ui/Layout.h"
#include "ui/LightBarMenu.h"
#include "ui/LineWrite.h"

namespace vostra {
namespace {

// In the order of the list menu's captions: item 1 gives 'L', item 2 'G' and item 3 'F'.
constexpr char kDirectoryLetters[] = {'L', 'G', 'F'};

// Blanks the list menu box and the rows below it before returning to the flash menu.
void leaveListMenu(Console& console) {
  // The 24 blanks cover columns 54 to 77, starting at the column where runListFilesMenu places the
  // menu.
  for (int row = 5; row <= 11; ++row) {
    console.moveCursor(row, 54);
    console.write(std::string(24, ' '));
  }
  console.setViewport(11, 24);
  console.clearViewport();
}

// A confirmation that starts on the No item; true for the Yes item. On No or Esc the
// confirmation rows are cleared again.
bool confirmModuleOperation(Console& console, const std::string& title) {
  // Element 0 of the menu is the title, so 1 is the No item and 2 the Yes item. Only 2 confirms;
  // whatever else the menu leaves here counts as a refusal.
  int selection = 1;
  console.setViewport(12, 24);
  console.clearViewport();
  runMenu(console, {title, "       No         ", "       Yes        "}, 2, selection, 12, 30);
  if (selection == 2) return true;
  console.clearViewport();
  return false;
}

}  // namespace

// downloadMenu_ is built from session_, and members are initialised in the order of their
// declaration, so session_ must stay declared before it.
FlashProgramming::FlashProgramming(FlashSession session)
    : session_(session),
      flashMenu_{{" FLASH PROGRAMMING", " List Flash Files ", " Download to Flash", "Print Sample Label",
                  "Copy Module B to A", "  Clear Module A  "},
                 1},
      listMenu_{{" LIST FLASH FILES ", "   Label Formats  ", "   Graphic Files  ", "  Optional Fonts  "}, 1},
      downloadMenu_(session_) {}

// Sends `command` with the channel's line end; the flash menu closes the channel. Given
// up with Esc on a stalled line, the rows below the menu say so.
void FlashProgramming::sendModuleCommand(const std::string& command) {
  // Relies on confirmModuleOperation having set the viewport to rows 12 to 24. After a Yes the
  // confirmation is still on the screen, and the clearing below removes it once the write has
  // ended.
  session_.printer.openChannel(openText(session_.settings));
  const bool sent = writeUnlessAbandoned(session_.console, session_.printer, command + '\r');
  session_.console.clearViewport();
  if (sent) return;
  session_.console.moveCursor(14, 1);
  showCentered(session_.console, "TRANSMISSION ABORTED", true);
}

bool FlashProgramming::readDirectory(char typeLetter) {
  // The qualification is needed: the member function hides the free function of the same name.
  return vostra::readDirectory(session_.console, session_.printer, openText(session_.settings),
                               typeLetter);
}

void FlashProgramming::run() {
  for (;;) {
    session_.printer.closeChannel();
    session_.console.setViewport(3, 24);
    runRememberedMenu(session_.console, flashMenu_, 5, 3, 15);
    // The case numbers follow the order of the captions in the constructor. A new item needs its
    // caption, its case and a higher item count in the menu call above.
    switch (flashMenu_.selection) {
      case 0:
        flushKeyboard(session_.console);
        session_.console.clearViewport();
        return;
      case 1: runListFilesMenu(); break;
      case 2: runDownloadMenu(); break;
      case 3: printStoredLabelFormat(); break;
      case 4: copyModuleBToA(); break;
      case 5: clearModuleA(); break;
    }
  }
}

void FlashProgramming::runListFilesMenu() {
  for (;;) {
    session_.printer.closeChannel();
    session_.console.setViewport(5, 24);
    runRememberedMenu(session_.console, listMenu_, 3, 5, 54);
    // Must come before the table lookup below, where a selection of 0 would give index -1.
    if (listMenu_.selection == 0) return leaveListMenu(session_.console);
    readDirectory(kDirectoryLetters[listMenu_.selection - 1]);
  }
}

void FlashProgramming::printStoredLabelFormat() {
  // No openChannel follows in this function: the writes below use the channel as readDirectory
  // leaves it, so nothing may close it in between.
  if (!readDirectory('L')) return;
  const std::optional<std::string> name = enterLabelFormatName(session_.console);
  session_.console.setViewport(12, 24);
  session_.console.clearViewport();
  // Without a name nothing is printed, and the loop in run closes the channel.
  if (!name) return;
  session_.console.moveCursor(14, 1);
  showCentered(session_.console, "Printing Label Format: " + *name, true);
  for (const std::string& part : PrinterCommand::printStoredFormat(*name)) {
    // The first part given up ends the loop, so the printer does not receive later parts of a
    // broken command.
    if (!writeUnlessAbandoned(session_.console, session_.printer, part)) {
      showCentered(session_.console, "TRANSMISSION ABORTED", true);
      break;
    }
  }
  session_.printer.closeChannel();
}

void FlashProgramming::copyModuleBToA() {
  if (confirmModuleOperation(session_.console, " Copy Mod B to A? "))
    sendModuleCommand(PrinterCommand::copyModuleBToA());
}

void FlashProgramming::clearModuleA() {
  if (confirmModuleOperation(session_.console, "  CLEAR MODULE A? "))
    sendModuleCommand(PrinterCommand::clearModuleA());
}

}  // namespace vostra
