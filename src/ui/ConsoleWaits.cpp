#include "ui/ConsoleWaits.h"

#include "platform/screen/Console.h"

namespace vostra {

LineWaits consoleWaits() {
  return {
      .beforeDrain = [] { console().present(); },
      .beforeWait = [](std::chrono::milliseconds timeout) { return console().refresh(timeout); },
      .awaitInput = [](std::chrono::milliseconds timeout, int fd,
                       bool keyboard) { console().idle(timeout, {&fd, 1}, keyboard); },
      .wakeups = [] { return console().wakeups(); },
  };
}

}  // namespace vostra
