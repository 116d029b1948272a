#pragma once
// The process: arguments, the terminal, and the program-wide trap around start-up.

namespace vostra {

// Returns the exit status.
int runProgram(int argc, char** argv);

// Runs start-up under the program-wide trap, restarting after every trapped failure,
// until the program ends (ProgramExit propagates to the caller).
[[noreturn]] void runUnderProgramTrap();

}  // namespace vostra
