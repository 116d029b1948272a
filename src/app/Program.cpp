/*
 * Answers the informational options directly, and otherwise runs the program on the terminal
 * inside a loop that starts a new session after each trapped failure. The way out of that loop is
 * an exception: ProgramExit carries the status up through runUnderProgramTrap to runOnTerminal,
 * which returns it to runProgram.
 */
#include "app/Program.h"

#include <cstdio>
#include <new>
#include <string_view>
#include <vector>

#include "app/Arguments.h"
#include "app/ErrorRecovery.h"
#include "app/PortList.h"
#include "app/Session.h"
#include "app/StartUp.h"
#include "platform/base/Clock.h"
#include "platform/base/Signals.h"
#include "platform/files/FileSystem.h"
#include "platform/screen/Console.h"
#include "platform/screen/TtyTerminal.h"

namespace vostra {
namespace {

constexpr const char* kUsage =
    "Usage: vostra-util [--help | --version | --list-ports]\n"
    "Full-screen utility for the model 7316 label printer on a serial port.\n"
    "The printer is on COM1: ($VOSTRA_COM1, default /dev/ttyS0) or COM2:\n"
    "($VOSTRA_COM2, default /dev/ttyS1); files are read from and written to the\n"
    "current directory. The terminal must be at least 80 x 25.\n"
    "--list-ports prints the serial devices of this machine, where COM1: and COM2:\n"
    "lead now, and whether this user may open each of them.\n";

int runOnTerminal() {
  // Locals are destroyed in reverse order, so the console goes before the terminal and clock it
  // was built on.
  TtyTerminal terminal;
  SystemClock clock;
  // The one console and the one file system of the process, handed to everything below.
  Console console(terminal, clock);
  FileSystem fileSystem;
  try {
    // This call does not return, so the function needs no return statement after the try block.
    runUnderProgramTrap(console, fileSystem);
  } catch (const ProgramExit& exit) {
    return exit.status;
  }
}

}  // namespace

void runUnderProgramTrap(Console& console, FileSystem& fileSystem) {
  for (;;) {
    // Declared inside the loop, so the old session is destroyed before the next one is built.
    Session session(console, fileSystem);
    try {
      startUp(session);
    } catch (const ErrorCondition& condition) {
      handleProgramError(session, condition);
    } catch (const std::bad_alloc&) {
      handleProgramError(session, ErrorCondition(Condition::outOfMemory));
    } catch (const UntrappedCondition& untrapped) {
      // The ProgramExit that fatalCondition throws is not caught by the handler below, since
      // handlers of one try block do not cover each other. It leaves the loop directly, with the
      // channels already closed by fatalCondition.
      fatalCondition(session, untrapped.condition);
    } catch (const ProgramExit&) {
      // Files first, so that nothing received is lost; the terminal is restored after.
      closeAllChannels(session);
      throw;
    }
  }
}

int runProgram(int argc, char** argv) {
  const ParsedArguments parsed = parseArguments(std::vector<std::string_view>(argv + 1, argv + argc));
  switch (parsed.request) {
    case Request::help:
      std::fputs(kUsage, stdout);
      return 0;
    case Request::version:
      std::printf("vostra-util %s\n", VOSTRA_VERSION);
      return 0;
    case Request::listPorts:
      std::fputs(listPorts().c_str(), stdout);
      return 0;
    case Request::badArguments:
      std::fprintf(stderr, "vostra-util: %s\n\n%s", parsed.problem.c_str(), kUsage);
      return 2;
    case Request::run:
      break;
  }
  // Reached for the run request alone; the other requests have returned without touching the
  // terminal.
  installTerminationSignals();
  try {
    return runOnTerminal();
  } catch (const std::exception& error) {
    // Unwinding has already destroyed the console and terminal objects of runOnTerminal when this
    // is printed.
    std::fprintf(stderr, "vostra-util: %s\n", error.what());
    return 1;
  }
}

}  // namespace vostra
