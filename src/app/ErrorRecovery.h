#pragma once
// The program-wide error trap: a failure closes the serial channel, shows a message for
// the serial conditions from row 13 of a blank screen, pauses 2 seconds and restarts.
//
// Traps are try/catch blocks at the places that decide what a failure means. A
// condition raised while a trap handles one takes the fatal path: the handler here
// catches its own, and a local trap's handler runs under handleTrapped, whose
// UntrappedCondition the program-wide trap sends there.

#include "app/Session.h"
#include "platform/base/ErrorCondition.h"

namespace vostra {

// Shows the message of `condition`, closes the printer channel, pauses 2 seconds
// (monotonic clock) and closes the host file: the caller then starts a new session.
void handleProgramError(Session& session, const ErrorCondition& condition);

// A condition that no trap can take: channels closed, its message and where it
// happened, "Hit any key to return to system", then the process ends with status 1.
[[noreturn]] void fatalCondition(Session& session, const ErrorCondition& condition);

}  // namespace vostra
