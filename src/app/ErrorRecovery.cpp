#include "app/ErrorRecovery.h"

#include "app/Session.h"
#include "platform/screen/Console.h"
#include "platform/base/Signals.h"
#include "ui/BoxDrawing.h"
#include "ui/Layout.h"

namespace vostra {
namespace {

constexpr double kPauseSeconds = 2.0;

void showConditionMessage(Console& console, Condition condition) {
  switch (condition) {
    case Condition::communicationBufferOverflow:
      showCentered(console, boxTop(36), true);
      showCentered(console,
                   boxRow(kDoubleVertical, " COMMUNICATION BUFFER OVERFLOW ERROR", kDoubleVertical),
                   true);
      showCentered(console, boxBottom(36), true);
      break;
    case Condition::deviceFault: console.writeLine("DEVICE FAULT;"); break;
    case Condition::deviceIoError: console.write("CHECK SCALE, DEVICE I/O OR BAUD RATE ERROR"); break;
    case Condition::deviceUnavailable: console.write("CAN'T OPEN COM PORT"); break;
    case Condition::deviceTimeout: console.write("DEVICE TIMEOUT"); break;
    default: break;
  }
}

}  // namespace

void handleProgramError(Session& session, const ErrorCondition& condition) {
  try {
    Console& console = session.console;
    console.resetViewport();
    normalColors(console);
    console.clearScreen();
    console.moveCursor(13, 1);
    showConditionMessage(console, condition.condition());
    console.resetViewport();
    // The message is up before closing waits for the transmitter, which can take
    // seconds on a slow line; the pause follows the close.
    session.printer.closeChannel();
    console.pause(kPauseSeconds);
    closeAllChannels(session);
  } catch (const ErrorCondition& second) {
    fatalCondition(session, second);
  }
}

void fatalCondition(Session& session, const ErrorCondition& condition) {
  Console& console = session.console;
  try {
    console.resetViewport();
    normalColors(console);
    console.clearScreen();
    console.writeLine(std::string(condition.what()) + " (condition " +
                  std::to_string(condition.number()) + ")");
    console.writeLine("in " + condition.place());
    console.writeLine("Hit any key to return to system");
    console.setCursorVisible(true);
  } catch (const ErrorCondition&) {
    // The console itself failed: there is nothing left to show.
  }
  // The message is up before closing waits for the printer's transmitter.
  closeAllChannels(session);
  try {
    console.waitKey();
  } catch (const ErrorCondition&) {
  }
  throw ProgramExit{1};
}

}  // namespace vostra
