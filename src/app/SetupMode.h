#pragma once
// Setup mode: the setup menu and its eight sub-menus, the only writer of the Settings.

namespace vostra {

void runSetupMode();
// Redraws the StatusLine on row 25 (row 24 is blanked with it).
void drawStatusLine();

}  // namespace vostra
