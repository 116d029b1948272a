#pragma once
// The program-wide error trap: a failure closes the serial channel, shows a message for
// the serial conditions from row 13 of a blank screen, pauses 2 seconds and restarts.
//
// Traps are try/catch blocks at the places that decide what a failure means. A
// condition raised while a trap handles one takes the fatal path: the handler here
// catches its own, and a local trap's handler runs under handleTrapped, whose
// UntrappedCondition the program-wide trap sends there.

#include "platform/ErrorCondition.h"

namespace vostra {

// Shows the message of `condition`, pauses 2 seconds (monotonic clock), then returns:
// the caller restarts the program (restartProgram).
void handleProgramError(const ErrorCondition& condition);
// Closes every channel and returns every field of ProgramState to its start value.
void restartProgram();

// A condition that no trap can take: channels closed, its message and where it
// happened, "Hit any key to return to system", then the process ends with status 1.
[[noreturn]] void fatalCondition(const ErrorCondition& condition);

}  // namespace vostra
