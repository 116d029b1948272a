#pragma once
// A pseudo-terminal standing in for a serial line in unit tests: the slave is what
// "COM1:" opens (through $VOSTRA_COM1), the test holds the master, the printer's end.
// Everything read from the master is also kept, so that a test can compare the whole
// traffic of a flow with received().

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>
#include <string_view>

#include "platform/base/FileDescriptor.h"
#include "support/RawPty.h"

namespace vostra::testing {

class PtyPair {
 public:
  PtyPair() {
    // Non-blocking, so that a read can look without waiting: unlike FIONREAD, a read
    // first collects what the kernel is still moving across.
    RawPty pty = openRawPty(true);
    master_ = std::move(pty.master);
    slave_ = std::move(pty.slave);
    path_ = std::move(pty.slavePath);
    ::setenv("VOSTRA_COM1", path_.c_str(), 1);
  }
  ~PtyPair() { ::unsetenv("VOSTRA_COM1"); }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  const std::string& slavePath() const { return path_; }
  int master() const { return master_.get(); }

  // The printer sends `bytes`; returns once the line's end can read them all.
  void send(std::string_view bytes) {
    std::size_t before = pendingAtSlave();
    writeAll(bytes);
    waitForSlave(before + bytes.size());
  }
  // Writes without waiting for delivery.
  void writeAll(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t n = ::write(master_.get(), bytes.data(), bytes.size());
      if (n < 0 && errno == EAGAIN) {
        pollfd fd{master_.get(), POLLOUT, 0};
        ::poll(&fd, 1, 1000);
        continue;
      }
      if (n <= 0) throw std::runtime_error("write to the pty master failed");
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  // Reads exactly `count` bytes that the program wrote, waiting for them.
  std::string receive(std::size_t count) {
    std::string bytes;
    while (bytes.size() < count) {
      if (readSome(bytes, count - bytes.size())) continue;
      pollfd fd{master_.get(), POLLIN, 0};
      if (::poll(&fd, 1, 10'000) != 1) throw std::runtime_error("the program wrote nothing");
    }
    return bytes;
  }
  // Everything the program wrote so far, without waiting.
  std::string receiveAvailable() {
    std::string bytes;
    while (readSome(bytes, 4096)) {
    }
    return bytes;
  }

  // Everything the program has written to the line so far, including what receive()
  // already returned; reading stops at once where nothing more is there.
  const std::string& received() {
    std::string ignored;
    while (master_ && readSome(ignored, 4096)) {
    }
    return transcript_;
  }
  bool hasReceived(std::string_view bytes) { return received().find(bytes) != std::string::npos; }

  // The printer hangs up: its end of the line goes.
  void hangUp() { master_.reset(); }

 private:
  // Appends up to `most` bytes that are there now; false when there were none.
  bool readSome(std::string& bytes, std::size_t most) {
    char buffer[4096];
    ssize_t n = ::read(master_.get(), buffer, std::min(sizeof buffer, most));
    if (n > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
      transcript_.append(buffer, static_cast<std::size_t>(n));
      return true;
    }
    if (n < 0 && errno == EAGAIN) return false;
    throw std::runtime_error("read from the pty master failed");
  }
  std::size_t pendingAtSlave() const {
    int pending = 0;
    ::ioctl(slave_.get(), FIONREAD, &pending);
    return static_cast<std::size_t>(pending);
  }
  // Bytes written to the master reach the slave a moment later (the kernel moves them
  // in a work queue); wait until they are there, so that a test sees them all at once.
  void waitForSlave(std::size_t count) const {
    for (int tries = 0; pendingAtSlave() < count; ++tries) {
      if (tries > 10'000) throw std::runtime_error("bytes never reached the slave");
      ::usleep(1000);
    }
  }

  FileDescriptor master_;
  FileDescriptor slave_;
  std::string path_;
  std::string transcript_;
};

}  // namespace vostra::testing
