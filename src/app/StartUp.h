#pragma once
// The program's entry screen: draws the title and the StatusLine on the session's
// console, and runs the main menu until the operator confirms the exit.

#include "app/Session.h"

namespace vostra {

// Ends only by ending the program (ProgramExit) or by a condition for the trap.
void startUp(Session& session);
// The main menu, with the screens it opens; they and their menus last as long as the
// session.
void runMainMenu(Session& session);
// True when the operator chose the Yes item.
bool confirmExit(Console& console);
// Clears the whole screen and ends the process with status 0.
[[noreturn]] void endProgram(Console& console);

}  // namespace vostra
