#pragma once
// The printer's end of a serial line for unit tests: a pseudo-terminal whose slave is
// what "COM1:" opens (through $VOSTRA_COM1) and whose master the test reads and writes.

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/FileDescriptor.h"

namespace vostra::testing {

class PtyPrinter {
 public:
  PtyPrinter() {
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
      throw std::runtime_error("openpty failed");
    master_.reset(master);
    slave_.reset(slave);  // held open so that the line never looks hung up
    termios raw{};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    path_ = ::ttyname(slave);
    ::setenv("VOSTRA_COM1", path_.c_str(), 1);
  }
  ~PtyPrinter() { ::unsetenv("VOSTRA_COM1"); }

  // Everything the program has written to the line so far.
  const std::string& received() {
    if (!master_) return received_;
    char buffer[4096];
    for (ssize_t n; (n = ::read(master_.get(), buffer, sizeof buffer)) > 0;)
      received_.append(buffer, static_cast<std::size_t>(n));
    return received_;
  }
  bool hasReceived(std::string_view bytes) { return received().find(bytes) != std::string::npos; }

  void send(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t n = ::write(master_.get(), bytes.data(), bytes.size());
      if (n <= 0) throw std::runtime_error("write to the pty master failed");
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  // The printer hangs up: its end of the line goes.
  void hangUp() { master_.reset(); }

  int descriptor() const { return master_.get(); }
  const std::string& path() const { return path_; }

 private:
  FileDescriptor master_;
  FileDescriptor slave_;
  std::string path_;
  std::string received_;
};

}  // namespace vostra::testing
