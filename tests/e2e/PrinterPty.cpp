#include "PrinterPty.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace vostra::e2e {

PrinterPty::PrinterPty() {
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
  master_.reset(master);
  slave_.reset(slave);
  for (int fd : {master, slave}) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  termios raw{};
  ::tcgetattr(slave, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(slave, TCSANOW, &raw);
  path_ = ::ttyname(slave);
}

std::pair<std::string, std::string> PrinterPty::environment(std::string variable) const {
  return {std::move(variable), path_};
}

void PrinterPty::drain() {
  char buffer[4096];
  for (ssize_t n; master_ && (n = ::read(master_.get(), buffer, sizeof buffer)) > 0;)
    received_.append(buffer, static_cast<std::size_t>(n));
}

const std::string& PrinterPty::received() {
  drain();
  return received_;
}

bool PrinterPty::waitForBytes(std::string_view bytes, milliseconds timeout) {
  return drainUntil({this}, [&] { return received_.find(bytes) != std::string::npos; }, timeout);
}

void PrinterPty::send(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(master_.get(), bytes.data(), bytes.size());
    if (n > 0)
      bytes.remove_prefix(static_cast<std::size_t>(n));
    else if (n < 0 && errno != EAGAIN && errno != EINTR)
      throw std::runtime_error("write to the printer line failed");
    else
      drainFor({this}, milliseconds(5));
  }
}

std::size_t PrinterPty::sendWhatFits(std::string_view bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = ::write(master_.get(), bytes.data() + sent, bytes.size() - sent);
    if (n > 0)
      sent += static_cast<std::size_t>(n);
    else if (n < 0 && errno == EINTR)
      continue;
    else
      break;
  }
  return sent;
}

void PrinterPty::hangUp() {
  drain();
  master_.reset();
  slave_.reset();
}

}  // namespace vostra::e2e
