#pragma once
// The program-wide error trap: a failure closes the serial channel, shows a message for
// the serial conditions from row 13 of a blank screen, pauses 2 seconds and restarts.
//
// Traps are try/catch blocks at the places that decide what a failure means. The
// active-trap slot in ProgramState records which one is in force; while a trap is
// handling a condition the slot says `handling`, and a condition raised then takes
// the fatal path.

#include "platform/ErrorCondition.h"

namespace vostra {

enum class ActiveTrap { program, fileList, fileName, handling };

// Makes the program-wide trap the active one.
void installProgramTrap();
// Makes `trap` the active one (the host file selection traps, or `handling`).
void installTrap(ActiveTrap trap);
ActiveTrap activeTrap();

// Shows the message of `condition`, pauses 2 seconds (monotonic clock), then returns:
// the caller restarts the program (restartProgram).
void handleProgramError(const ErrorCondition& condition);
// Closes every channel and returns every field of ProgramState to its start value.
void restartProgram();

// A condition that no trap can take: channels closed, its message and where it
// happened, "Hit any key to return to system", then the process ends with status 1.
[[noreturn]] void fatalCondition(const ErrorCondition& condition);

}  // namespace vostra
