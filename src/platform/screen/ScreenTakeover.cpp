#include "platform/screen/ScreenTakeover.h"

#include <unistd.h>

#include <cerrno>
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

void writeTerminal(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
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
