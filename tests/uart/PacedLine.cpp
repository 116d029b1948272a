/*
 * Stands in for the wire between the guest's COM1 and a printer, or the test itself. The
 * constructor starts a thread that first waits for QEMU to connect, then in turns of about 2 ms
 * takes bytes off the socket at the set pace, records them and passes them to the printer, whose
 * answers go back unpaced. The test's thread reads the record under mutex_, while rate_ and guest_
 * are atomics, so that setting the pace, sending and counting waiting bytes need no lock.
 */
#include "PacedLine.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace vostra::uart {
namespace {

using Clock = std::chrono::steady_clock;

// The most the line sends at once after standing idle: two UART FIFOs' worth, so that a
// pause of the test's thread does not turn into a burst much faster than the line.
constexpr double kBurstBytes = 32;

// Reads errno, so it must come straight after the call that failed.
[[noreturn]] void fail(const std::string& what) { throw std::system_error(errno, std::generic_category(), what); }

FileDescriptor listenAt(const std::filesystem::path& path) {
  FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd) fail("socket");
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path as long as the array is refused too, as strcpy also needs room for the NUL.
  if (path.string().size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long: " + path.string());
  std::strcpy(address.sun_path, path.c_str());
  // Binding fails when something already exists at the path, so each line needs a fresh one.
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) fail("bind " + path.string());
  if (::listen(fd.get(), 1) != 0) fail("listen");
  return fd;
}

// Raw mode stops the terminal layer from echoing or translating bytes, which would alter binary
// printer data. O_NOCTTY keeps the device from becoming the test's controlling terminal.
FileDescriptor openPrinter(const std::string& device) {
  FileDescriptor fd(::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) fail("open " + device);
  termios mode{};
  if (::tcgetattr(fd.get(), &mode) != 0) fail("tcgetattr " + device);
  ::cfmakeraw(&mode);
  if (::tcsetattr(fd.get(), TCSANOW, &mode) != 0) fail("tcsetattr " + device);
  return fd;
}

// Writes all of `bytes` to a non-blocking descriptor, waiting for room when it is full;
// false when the far end has gone or takes nothing for 10 s. A socket is written with MSG_NOSIGNAL, so that a
// guest that has powered off is a failed write and not a SIGPIPE.
bool writeAll(int fd, std::string_view bytes, bool socket) {
  // The ten seconds count from the last progress: each successful write starts them anew, so a
  // slow reader may take longer in total.
  auto giveUp = Clock::now() + std::chrono::seconds(10);
  while (!bytes.empty()) {
    if (Clock::now() > giveUp) return false;
    const ssize_t n = socket ? ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL)
                             : ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      giveUp = Clock::now() + std::chrono::seconds(10);
    } else if (n < 0 && errno == EAGAIN) {
      // Waits at most 100 ms at a time, so that the deadline is checked again even if no room
      // appears.
      pollfd room{fd, POLLOUT, 0};
      ::poll(&room, 1, 100);
    } else if (n < 0 && errno != EINTR) {
      return false;
    }
  }
  return true;
}

}  // namespace

// The socket listens before the constructor returns, so QEMU can be started right after it. The
// thread starts last because it uses the descriptors opened before.
PacedLine::PacedLine(std::filesystem::path path, double bytesPerSecond, const std::string& printerDevice)
    : path_(std::move(path)), listener_(listenAt(path_)), rate_(bytesPerSecond) {
  if (!printerDevice.empty()) printer_ = openPrinter(printerDevice);
  mover_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

// The thread must have ended before the members it uses are destroyed. It checks for the stop
// between turns, so a write in progress delays the join.
PacedLine::~PacedLine() {
  mover_.request_stop();
  if (mover_.joinable()) mover_.join();
}

std::string PacedLine::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

std::size_t PacedLine::receivedCount() const {
  std::lock_guard lock(mutex_);
  return received_.size();
}

std::chrono::system_clock::time_point PacedLine::receivedAt(std::size_t index) const {
  std::lock_guard lock(mutex_);
  // Each entry holds the total after its read, so the first total above the index is the read that
  // brought the byte. With totals 3 and 8, index 2 belongs to the first read and index 3 to the
  // second.
  const auto arrival = std::upper_bound(arrivals_.begin(), arrivals_.end(), index,
                                        [](std::size_t at, const auto& read) { return at < read.first; });
  return arrival == arrivals_.end() ? std::chrono::system_clock::time_point() : arrival->second;
}

std::size_t PacedLine::waiting() const {
  // Before the guest has connected the ioctl fails on descriptor -1 and the count stays 0.
  int bytes = 0;
  ::ioctl(guest_.load(), FIONREAD, &bytes);
  return static_cast<std::size_t>(std::max(bytes, 0));
}

void PacedLine::send(std::string_view bytes) {
  // QEMU connects as it starts, long before the guest could read anything.
  for (int tries = 0; guest_.load() < 0; ++tries) {
    // 3000 tries of 10 ms: about 30 seconds.
    if (tries == 3000) throw std::runtime_error("QEMU never connected to " + path_.string());
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!writeAll(guest_.load(), bytes, true)) fail("send to the guest");
}

void PacedLine::acceptTheGuest() {
  pollfd incoming{listener_.get(), POLLIN, 0};
  if (::poll(&incoming, 1, 2) <= 0) return;
  connection_.reset(::accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
  if (!connection_) return;
  // Set only after the accept has succeeded; send() in the test's thread waits for this value.
  guest_ = connection_.get();
}

void PacedLine::run(std::stop_token stop) {
  double allowance = 0;
  auto last = Clock::now();
  while (!stop.stop_requested() && !connection_) acceptTheGuest();
  while (!stop.stop_requested()) {
    // poll ignores a descriptor of -1, so without a printer this is a plain 2 ms pause.
    pollfd answers{printer_ ? printer_.get() : -1, POLLIN, 0};
    ::poll(&answers, 1, 2);
    const auto now = Clock::now();
    // At 960 bytes a second a turn of 2 ms adds 1.92: one byte may go and 0.92 carries over. The
    // cap also limits a single turn to 32 bytes, however high the rate.
    allowance = std::min(kBurstBytes, allowance + rate_ * std::chrono::duration<double>(now - last).count());
    last = now;
    takeOffTheLine(allowance);
    if (printer_) passOnTheAnswers();
  }
}

void PacedLine::takeOffTheLine(double& allowance) {
  char buffer[64];
  const auto wanted = std::min(sizeof buffer, static_cast<std::size_t>(allowance));
  if (wanted == 0) return;
  const ssize_t n = ::read(connection_.get(), buffer, wanted);
  // An empty socket costs no allowance, so a byte that comes later can use it.
  if (n <= 0) return;
  allowance -= static_cast<double>(n);
  const std::string_view bytes(buffer, static_cast<std::size_t>(n));
  {
    // The bytes and their arrival entry go in under one lock, so receivedAt never sees one without
    // the other.
    std::lock_guard lock(mutex_);
    received_.append(bytes);
    arrivals_.emplace_back(received_.size(), std::chrono::system_clock::now());
  }
  // Written after the lock is released, so a slow printer does not block a test that calls
  // received().
  if (printer_) writeAll(printer_.get(), bytes, false);
}

void PacedLine::passOnTheAnswers() {
  char buffer[256];
  for (ssize_t n; (n = ::read(printer_.get(), buffer, sizeof buffer)) > 0;)
    writeAll(connection_.get(), std::string_view(buffer, static_cast<std::size_t>(n)), true);
}

}  // namespace vostra::uart
