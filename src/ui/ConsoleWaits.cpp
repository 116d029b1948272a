/*
 * Binds every wait of a serial line to one console, which the callbacks hold by reference and ask
 * to paint, sleep or look for Esc.
 */
#include "ui/ConsoleWaits.h"

#include "platform/screen/Console.h"
#include "ui/LineWrite.h"

namespace vostra {

LineWaits consoleWaits(Console& console) {
  return {
      .beforeDrain = [&console] { console.present(); },
      .giveUpDrain = [&console] { return escapeTyped(console); },
      .beforeWait = [&console](std::chrono::milliseconds timeout) {
        return console.refresh(timeout);
      },
      .awaitInput = [&console](std::chrono::milliseconds timeout, int fd, bool keyboard) {
        // The one descriptor is passed as a one-element range over this parameter.
        console.idle(timeout, {&fd, 1}, keyboard);
      },
      .wakeups = [&console] { return console.wakeups(); },
      .continues = [&console] { return console.continues(); },
  };
}

}  // namespace vostra
