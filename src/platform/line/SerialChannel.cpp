#include "platform/line/SerialChannel.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <span>
#include <utility>

#include "platform/base/ErrorCondition.h"
#include "platform/line/LineErrorCounts.h"
#include "platform/line/PortOpen.h"
#include "platform/line/SerialOpenText.h"
#include "platform/base/Signals.h"
#include "platform/base/PollTimeout.h"
#include "platform/base/TextLimits.h"

namespace vostra {
namespace {

// What closing waits for the transmitter beyond the time its queued bytes take at the
// line's speed; at 300 baud 512 queued bytes alone take about 19 seconds.
constexpr auto kCloseDrainMargin = std::chrono::seconds(2);
constexpr int kBitsPerByteAtMost = 12;
// What a tty can keep for a reader that does not run: its line discipline's 4 KiB and
// the 64 KiB of buffers in front of it.
constexpr int kLineDisciplineKeeps = 4096;
constexpr int kMostTheKernelKeeps = kLineDisciplineKeeps + 65536;
// A look that moves this much found the line discipline full (it lends one slot of its
// 4 KiB to no byte): more may have waited behind it.
constexpr int kFullLineDiscipline = kLineDisciplineKeeps - 1;  // start, 8 data, parity, 2 stop
constexpr int kWriteWaitStepMs = 100;
// A line that has taken no byte for this long is stalled (a byte takes at most 40 ms
// even at 300 baud): a write waiting on it then asks whether to give up.
constexpr auto kStalledAfter = std::chrono::milliseconds(250);

speed_t speedCode(int speed) {
  switch (speed) {
    case 300: return B300;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    default: return B19200;
  }
}

// The device as the printer's port (opened, a terminal, a UART behind it, locked against
// every other program that honours flock, as serial tools do); deviceUnavailable for
// every refusal.
FileDescriptor openDevice(const std::string& path) {
  OpenedPort port = openPort(path);
  if (port.access != PortAccess::usable) throw ErrorCondition(Condition::deviceUnavailable);
  return std::move(port.fd);
}

// Raw mode with the settings of the open text: every byte passes unchanged, the driver
// does no flow control (the program does XON/XOFF itself), the modem-status lines are
// ignored, parity errors are not reported, framing errors and breaks are marked.
termios lineMode(termios mode, const SerialSettings& settings) {
  mode.c_iflag &= ~(IGNBRK | BRKINT | IGNPAR | INPCK | ISTRIP | INLCR | IGNCR | ICRNL | IXON |
                    IXOFF | IXANY | IMAXBEL | IUCLC);
  mode.c_iflag |= PARMRK;
  mode.c_oflag &= ~OPOST;
  mode.c_lflag &= ~(ECHO | ECHONL | ECHOE | ECHOK | ICANON | ISIG | IEXTEN | TOSTOP);
  mode.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | HUPCL);
  mode.c_cflag |= CLOCAL | CREAD | (settings.dataBits == 7 ? CS7 : CS8);
  if (settings.parity != 'N') mode.c_cflag |= PARENB;
  if (settings.parity == 'O') mode.c_cflag |= PARODD;
  if (settings.stopBits == 2) mode.c_cflag |= CSTOPB;
  // VMIN 1: with O_NONBLOCK a read then says EAGAIN when nothing is there, so that a
  // read of 0 bytes means a hang-up (with VMIN 0 it would mean either).
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  ::cfsetispeed(&mode, speedCode(settings.speed));
  ::cfsetospeed(&mode, speedCode(settings.speed));
  return mode;
}

// What a write on a line that has hung up (or whose device went away) fails with.
// For one look: the bytes it moves are admitted beyond the queue's limit when `held`.
class HeldBytes {
 public:
  HeldBytes(ReceiveQueue& queue, bool held) : queue_(queue) { queue_.admitHeld(held); }
  ~HeldBytes() { queue_.admitHeld(false); }
  HeldBytes(const HeldBytes&) = delete;
  HeldBytes& operator=(const HeldBytes&) = delete;

 private:
  ReceiveQueue& queue_;
};

bool lineGone(int error) { return error == EIO || error == ENXIO || error == ENODEV; }

int transmitQueued(int fd) {
  int queued = 0;
  return ::ioctl(fd, TIOCOUTQ, &queued) == 0 ? queued : 0;
}

// Sleeps until `fd` shows one of `events` (or hangs up), a termination is requested or
// `timeout` passes.
void pollOn(int fd, short events, std::chrono::milliseconds timeout) {
  checkTermination();
  pollfd fds[2] = {{fd, events, 0}, {terminationWakeDescriptor(), POLLIN, 0}};
  ::poll(fds, fds[1].fd >= 0 ? 2 : 1, pollTimeout(timeout));
  checkTermination();
}

// Asks `giveUp`, if any; a check that fails (the program is being ended) gives up too.
bool askedToGiveUp(const std::function<bool()>& giveUp) {
  if (!giveUp) return false;
  try {
    return giveUp();
  } catch (...) {
    return true;
  }
}

// Waits until the driver has sent what it holds, at most closeDrainLimit; false when
// it has not. A termination request ends the wait at once, and so does `giveUp` saying
// so once the transmitter has sent nothing for a while (its far end holds the line).
bool drainTransmitter(int fd, int speed, const std::function<bool()>& giveUp) {
  int queued = 0;
  if (::ioctl(fd, TIOCOUTQ, &queued) != 0) return true;
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + closeDrainLimit(queued, speed);
  auto lastMoved = start;
  for (int before = queued;; before = queued) {
    if (::ioctl(fd, TIOCOUTQ, &queued) != 0) return true;
    unsigned int lineStatus = TIOCSER_TEMT;
    if (queued == 0 && (::ioctl(fd, TIOCSERGETLSR, &lineStatus) != 0 ||
                        (lineStatus & TIOCSER_TEMT) != 0))
      return true;
    const auto now = std::chrono::steady_clock::now();
    if (queued != before) lastMoved = now;
    if (terminationRequested() || now >= deadline) return false;
    if (now - lastMoved >= kStalledAfter && askedToGiveUp(giveUp)) return false;
    ::poll(nullptr, 0, 10);
  }
}

}  // namespace

// The line has no flow control of its own, so its transmitter always empties at the
// line's speed; only a device that has stopped sending takes longer than this.
std::chrono::milliseconds closeDrainLimit(int queuedBytes, int speed) {
  auto lineTime = std::int64_t{queuedBytes} * kBitsPerByteAtMost * 1000 / std::max(speed, 1);
  return kCloseDrainMargin + std::chrono::milliseconds(lineTime);
}

std::string serialDevicePath(std::string_view port) {
  const bool second = port.substr(0, 4) == "COM2";
  const char* variable = std::getenv(second ? "VOSTRA_COM2" : "VOSTRA_COM1");
  if (variable && *variable) return variable;
  return second ? "/dev/ttyS1" : "/dev/ttyS0";
}

// A channel that goes away runs no hook: at the process's end the console may be gone.
SerialChannel::~SerialChannel() {
  waits_ = {};
  closeChannel();
}

SerialChannel::SerialChannel(SerialChannel&& other) noexcept { *this = std::move(other); }

SerialChannel& SerialChannel::operator=(SerialChannel&& other) noexcept {
  if (this == &other) return *this;
  closeChannel();
  waits_ = std::move(other.waits_);
  fd_ = std::move(other.fd_);
  queue_ = std::exchange(other.queue_, {});
  input_ = std::exchange(other.input_, {});
  marksErrors_ = std::exchange(other.marksErrors_, false);
  hungUp_ = std::exchange(other.hungUp_, false);
  outputAbandoned_ = std::exchange(other.outputAbandoned_, false);
  hasModemLines_ = std::exchange(other.hasModemLines_, false);
  countsErrors_ = std::exchange(other.countsErrors_, false);
  countsSeen_ = std::exchange(other.countsSeen_, {});
  continuesSeen_ = other.continuesSeen_;
  heldLeft_ = std::exchange(other.heldLeft_, 0);
  speed_ = other.speed_;
  savedMode_ = other.savedMode_;
  return *this;
}

void SerialChannel::openChannel(std::string_view openText) {
  if (isOpen()) throw ErrorCondition(Condition::fileAlreadyOpen);
  SerialSettings settings = parseOpenText(openText);
  FileDescriptor fd = openDevice(serialDevicePath(settings.port));
  termios saved{};
  if (::tcgetattr(fd.get(), &saved) != 0) throw ErrorCondition(Condition::deviceUnavailable);
  termios mode = lineMode(saved, settings);
  if (::tcsetattr(fd.get(), TCSANOW, &mode) != 0 || ::tcgetattr(fd.get(), &mode) != 0) {
    ::tcsetattr(fd.get(), TCSANOW, &saved);
    throw ErrorCondition(Condition::deviceUnavailable);
  }

  // A pseudo-terminal has no modem lines: ENOTTY or EINVAL here is not an error.
  int lines = TIOCM_DTR | TIOCM_RTS;
  hasModemLines_ = ::ioctl(fd.get(), TIOCMBIS, &lines) == 0;
  countsSeen_ = {};
  countsErrors_ = ::ioctl(fd.get(), TIOCGICOUNT, &countsSeen_) == 0;
  ::tcflush(fd.get(), TCIOFLUSH);  // bytes that arrived before the open are not kept
  ::ioctl(fd.get(), TIOCEXCL);

  fd_ = std::move(fd);
  savedMode_ = saved;
  marksErrors_ = (mode.c_iflag & PARMRK) != 0;
  speed_ = settings.speed;
  stoppedSinceLook();  // a stop before the open kept nothing of this line
  forget();
}

void SerialChannel::forget() {
  queue_.clear();
  input_.reset();
  hungUp_ = false;
  outputAbandoned_ = false;
  heldLeft_ = 0;
}

bool SerialChannel::isOpen() const { return static_cast<bool>(fd_); }

int SerialChannel::descriptor() const { return fd_.get(); }

void SerialChannel::requireOpen() const {
  if (!fd_) throw ErrorCondition(Condition::badFileNameOrNumber);
}

void SerialChannel::write(std::string_view bytes, const CancelCheck& cancel) {
  requireOpen();
  outputAbandoned_ = false;
  auto lastTaken = std::chrono::steady_clock::now();
  // After a wait: the operator may give up on a line that has taken nothing for a while.
  auto giveUpIfStalled = [&] {
    if (cancel && std::chrono::steady_clock::now() - lastTaken >= kStalledAfter && cancel())
      throw WriteCancelled{};
  };
  while (!bytes.empty()) {
    std::size_t chunk = bytes.size();
    if (hasModemLines_) {
      // At most kQueueSize bytes wait in the driver, as in the line's transmit buffer.
      int queued = transmitQueued(fd_.get());
      if (queued >= kQueueSize) {
        waitForRoom(queued);
        giveUpIfStalled();
        continue;
      }
      chunk = std::min(chunk, static_cast<std::size_t>(kQueueSize - queued));
    }
    ssize_t written = ::write(fd_.get(), bytes.data(), chunk);
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      lastTaken = std::chrono::steady_clock::now();
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      drain();
      waitOn(POLLOUT, kWriteWaitStepMs);
      giveUpIfStalled();
    } else if (written == 0 || lineGone(errno)) {
      // A hung-up line is the line error, as for a read that meets it.
      hungUp_ = true;
      throw ErrorCondition(Condition::deviceIoError);
    } else if (errno != EINTR) {
      throw ErrorCondition(Condition::deviceFault);
    }
  }
}

void SerialChannel::waitForRoom(int queued) {
  // The time the transmitter needs for the bytes beyond the limit, at ten bits a byte.
  int excess = queued - kQueueSize + 1;
  int milliseconds = std::max(1, excess * 10'000 / speed_);
  drain();
  waitOn(0, std::min(milliseconds, kWriteWaitStepMs));
}

// A write's wait, with the screen kept up to date: a printer that takes its time must
// not leave the operator looking at a stale screen.
void SerialChannel::waitOn(short events, int timeoutMs) {
  checkTermination();
  std::chrono::milliseconds timeout(timeoutMs);
  if (waits_.beforeWait) timeout = waits_.beforeWait(timeout);
  pollOn(fd_.get(), events, timeout);
}

void SerialChannel::abandonOutput() {
  if (!fd_) return;
  ::tcflush(fd_.get(), TCOFLUSH);
  outputAbandoned_ = true;
}

void SerialChannel::writeLine(std::string_view text) {
  std::string line(text);
  line += '\r';
  write(line);
}

int SerialChannel::bytesWaiting() {
  lookIfDue();
  return queue_.size();
}

// A line that has hung up is not at its end: the next read raises the condition for
// it, where a loop waiting for a byte would otherwise find the line ready for ever.
bool SerialChannel::atEnd() { return bytesWaiting() == 0 && !hungUp_; }

// The driver is looked at once a wake-up: a queue that holds bytes gives them without a
// system call until the program has slept again, and an empty one looks each time, so
// that a loop that never sleeps (a transfer checking for XOFF) still sees every byte.
// What waits in the driver meanwhile is moved at the next look; more than the queue's
// room then sets the overflow mark, as a receiver filling it on its own would.
void SerialChannel::lookIfDue() {
  if (queue_.empty() || !waits_.wakeups || waits_.wakeups() != lookedAtWakeup_) drain();
}

bool SerialChannel::stoppedSinceLook() {
  if (!waits_.continues) return false;
  const std::uint64_t continues = waits_.continues();
  return std::exchange(continuesSeen_, continues) != continues;
}

void SerialChannel::drain() {
  if (!fd_ || hungUp_) return;
  if (waits_.wakeups) lookedAtWakeup_ = waits_.wakeups();
  // After a continue the kernel hands over what it kept in more than one piece: its line
  // discipline's 4 KiB at once, then what waited in its buffers behind them. Every look
  // is admitted beyond the limit until one finds the line discipline less than full (so
  // nothing waited behind it), or the most the kernel can have kept has come.
  if (stoppedSinceLook()) heldLeft_ = kMostTheKernelKeeps;
  HeldBytes held(queue_, heldLeft_ > 0);
  int moved = 0;
  // More than the room left, so that one read moves all a full driver holds beyond it
  // (its line discipline keeps at most 4 KiB) and an overflow shows at once.
  std::uint8_t buffer[kLineDisciplineKeeps];
  for (;;) {
    ssize_t count = ::read(fd_.get(), buffer, sizeof buffer);
    if (count > 0) {
      std::span<const std::uint8_t> raw(buffer, static_cast<std::size_t>(count));
      moved += static_cast<int>(count);
      if (marksErrors_)
        input_.feed(raw, queue_);
      else
        for (std::uint8_t byte : raw) queue_.receive(byte);
      // A short read has emptied the line discipline, except while taking what it kept
      // through a stop: then its buffers may refill it at once.
      if (raw.size() < sizeof buffer && heldLeft_ == 0) break;
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else {
      // Nothing more for now, or the line is gone (0 or EIO): remembered, raised by a read.
      if (count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) hungUp_ = true;
      break;
    }
  }
  heldLeft_ = moved < kFullLineDiscipline ? 0 : std::max(0, heldLeft_ - moved);
  checkErrorCounts();
}

// Errors that the driver counted without a marked byte to carry them: overruns, and
// framing errors and breaks where the driver does not mark them in the data.
void SerialChannel::checkErrorCounts() {
  if (!countsErrors_) return;
  serial_icounter_struct counts{};
  if (::ioctl(fd_.get(), TIOCGICOUNT, &counts) != 0) return;
  if (lineErrorCounted(countsSeen_, counts)) queue_.markLineError();
  countsSeen_ = counts;
}

std::uint8_t SerialChannel::takeByte(const CancelCheck& cancel) {
  for (;;) {
    lookIfDue();
    queue_.checkMarks();
    if (!queue_.empty()) return queue_.take();
    if (hungUp_) throw ErrorCondition(Condition::deviceIoError);
    if (waits_.awaitInput)
      waits_.awaitInput(kNoTimeout, fd_.get(), static_cast<bool>(cancel));
    else
      pollOn(fd_.get(), POLLIN, kNoTimeout);
    if (cancel && cancel()) throw ReadCancelled{};
  }
}

std::string SerialChannel::readBytes(int count, const CancelCheck& cancel) {
  if (count < 0) throw ErrorCondition(Condition::illegalFunctionCall);
  if (count > kLongestText) throw ErrorCondition(Condition::outOfStringSpace);
  requireOpen();
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(count));
  while (static_cast<int>(bytes.size()) < count) bytes += static_cast<char>(takeByte(cancel));
  return bytes;
}

std::string SerialChannel::readLine(const CancelCheck& cancel) {
  requireOpen();
  std::string line;
  auto append = [&line](std::uint8_t byte) {
    if (line.size() >= static_cast<std::size_t>(kLongestText)) throw ErrorCondition(Condition::outOfStringSpace);
    line += static_cast<char>(byte);
  };
  std::uint8_t byte = takeByte(cancel);
  for (;;) {
    if (byte == '\r') return line;
    if (byte == '\n') {
      // A run of LFs, and a CR right after it, belong to the line.
      while (byte == '\n') {
        append(byte);
        byte = takeByte(cancel);
      }
      if (byte == '\r') {
        append(byte);
        byte = takeByte(cancel);
      }
      continue;
    }
    if (byte != 0) append(byte);
    byte = takeByte(cancel);
  }
}

void SerialChannel::closeChannel() noexcept {
  if (!fd_) return;
  if (waits_.beforeDrain) {
    try {
      waits_.beforeDrain();
    } catch (...) {
      // A screen that cannot be painted does not keep the line open.
    }
  }
  const int fd = fd_.get();
  // Only what the driver could not send in time is discarded; received bytes always are.
  const bool sent = !outputAbandoned_ && drainTransmitter(fd, speed_, waits_.giveUpDrain);
  ::tcflush(fd, sent ? TCIFLUSH : TCIOFLUSH);
  if (hasModemLines_) {
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd, TIOCMBIC, &lines);
  }
  ::tcsetattr(fd, TCSANOW, &savedMode_);
  ::ioctl(fd, TIOCNXCL);
  ::flock(fd, LOCK_UN);
  fd_.reset();
  forget();
}

}  // namespace vostra
