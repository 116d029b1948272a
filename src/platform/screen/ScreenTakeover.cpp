#include "platform/screen/ScreenTakeover.h"

#include "platform/screen/TerminalRestore.h"

#include <utility>

namespace vostra {

termios rawLineMode(const termios& mode) {
  termios raw = mode;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON |
                                        IXOFF | IXANY);
  raw.c_lflag &= ~static_cast<tcflag_t>(ISIG | ICANON | IEXTEN | ECHO | ECHONL);
  // The painter sends no line feed of its own, but a terminal's ind is one and a cursor
  // address may contain any byte: nothing may be translated on the way out.
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

ScreenTakeover::ScreenTakeover(int modeFd, const termios& raw, int outputFd, std::string entering,
                               std::string leaving)
    : modeFd_(modeFd), raw_(raw), outputFd_(outputFd), entering_(std::move(entering)), leaving_(std::move(leaving)) {
  takeBack();
}

ScreenTakeover::~ScreenTakeover() { writeTerminal(outputFd_, leaving_); }

void ScreenTakeover::giveBack(const termios& found) {
  writeTerminal(outputFd_, leaving_);
  ::tcsetattr(modeFd_, TCSANOW, &found);
}

void ScreenTakeover::takeBack() {
  setRawMode();
  writeTerminal(outputFd_, entering_);
}

void ScreenTakeover::setRawMode() { ::tcsetattr(modeFd_, TCSANOW, &raw_); }

}  // namespace vostra
