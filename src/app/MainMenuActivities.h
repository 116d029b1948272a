#pragma once
// The activities that the main menu dispatches to.

namespace vostra {

void runFlashProgramming();
void runTerminalMode();

}  // namespace vostra
