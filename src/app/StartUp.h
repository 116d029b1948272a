#pragma once
// The program's entry screen: fills the program state, draws the title and the
// StatusLine, and runs the main menu until the operator confirms the exit.

namespace vostra {

// Ends only by ending the program (ProgramExit) or by a condition for the trap.
void startUp();
void runMainMenu();
// True when the operator chose the Yes item.
bool confirmExit();
// Clears the whole screen and ends the process with status 0.
[[noreturn]] void endProgram();

}  // namespace vostra
