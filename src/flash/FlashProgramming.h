#pragma once
// The flash programming screen: list what the printer holds, download to it, print a
// stored label format, copy module B to A, clear module A.

namespace vostra {

// Shows `flashMenu` until Esc; closes the printer channel each time it is shown and
// discards keys typed ahead when it is left.
void runFlashMenu();
// Shows `listMenu` until Esc; each item lists one kind of flash file.
void runListFilesMenu();
// Lists the stored label formats, asks for a name and prints that format.
void printStoredLabelFormat();
// Asks " Copy Mod B to A? " (starting on No) and on Yes sends the copy command.
void copyModuleBToA();
// Asks "  CLEAR MODULE A? " (starting on No) and on Yes sends the clear command.
void clearModuleA();

}  // namespace vostra
