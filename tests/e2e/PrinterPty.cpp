/*
 * Carries bytes both ways over the master of a pseudo-terminal and gathers what the program wrote
 * in one growing buffer. Searches and waits look at that whole buffer, so bytes that arrived
 * earlier still count until it is cleared. Sending drains as well whenever the line is full.
 */
#include "PrinterPty.h"

#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <utility>

#include "support/RawPty.h"

namespace vostra::e2e {

PrinterPty::PrinterPty() {
  testing::RawPty pty = testing::openRawPty(true);
  master_ = std::move(pty.master);
  slave_ = std::move(pty.slave);
  path_ = std::move(pty.slavePath);
}

std::pair<std::string, std::string> PrinterPty::environment(std::string variable) const {
  return {std::move(variable), path_};
}

void PrinterPty::drain() {
  char buffer[4096];
  // The loop ends only when read returns nothing or an error, so it relies on a master that does
  // not block. After a hang-up the descriptor is empty and nothing is read.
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
  // Bytes still in the line are kept first, since they cannot be read once the master is closed.
  drain();
  master_.reset();
  slave_.reset();
}

}  // namespace vostra::e2e
