#pragma once
// The flash programming screen: list what the printer holds, download to it, print a
// stored label format, copy module B to A, clear module A.

#include <string>

#include "flash/DownloadMenu.h"
#include "flash/FlashSession.h"
#include "ui/LightBarMenu.h"

namespace vostra {

class FlashProgramming {
 public:
  explicit FlashProgramming(FlashSession session);

  // Shows the flash menu until Esc; closes the printer channel each time it is shown
  // and discards keys typed ahead when it is left.
  void run();
  // Shows the list menu until Esc; each item lists one kind of flash file.
  void runListFilesMenu();
  // The download sub-menu.
  void runDownloadMenu() { downloadMenu_.run(); }
  // Lists the stored label formats, asks for a name and prints that format.
  void printStoredLabelFormat();
  // Asks " Copy Mod B to A? " (starting on No) and on Yes sends the copy command.
  void copyModuleBToA();
  // Asks "  CLEAR MODULE A? " (starting on No) and on Yes sends the clear command.
  void clearModuleA();

 private:
  bool readDirectory(char typeLetter);
  void sendModuleCommand(const std::string& command);

  FlashSession session_;
  Menu flashMenu_;
  Menu listMenu_;
  DownloadMenu downloadMenu_;
};

}  // namespace vostra
