#pragma once
// The process: arguments, the terminal, and the program-wide trap around start-up.

#include "platform/files/FileSystem.h"
#include "platform/screen/Console.h"

namespace vostra {

// Returns the exit status.
int runProgram(int argc, char** argv);

// Runs start-up under the program-wide trap, each time in a new session: a trapped
// failure ends the session and the next one starts, until the program ends
// (ProgramExit propagates to the caller, the session's channels closed). Every session
// shows its screens on `console` and reads and writes host files through `fileSystem`.
[[noreturn]] void runUnderProgramTrap(Console& console, FileSystem& fileSystem);

}  // namespace vostra
