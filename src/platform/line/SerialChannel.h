#pragma once
// Channel 1: the serial line to the printer.
//
// Opened with an open text such as "COM1:9600,N,8,1,CS,DS,CD". "COM1:" and "COM2:" name
// the devices in $VOSTRA_COM1 and $VOSTRA_COM2 (default /dev/ttyS0 and /dev/ttyS1).
// Received bytes wait in a 512-byte queue with an overflow mark and a line-error mark;
// reads check the marks (line error before overflow) before each byte. The driver is looked
// at once a wake-up of the program (and whenever the queue is empty); bytes then come from
// the queue without a system call. Waits never spin: they sleep on the line's descriptor,
// through the program's LineWaits.

#include <linux/serial.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/base/FileDescriptor.h"
#include "platform/line/MarkedInput.h"
#include "platform/line/ReceiveQueue.h"

namespace vostra {

// Thrown by a read whose `cancel` check said to give up (the operator pressed Esc).
struct ReadCancelled {};

// Thrown by a write whose `cancel` check said to give up while the line took nothing.
struct WriteCancelled {};

// Called while a read waits for a byte, or a write for room on a stalled line;
// returning true abandons the read or the write.
using CancelCheck = std::function<bool()>;

// What the program does while the line makes it wait: the channel only sleeps, the
// program paints its screen there (so that the operator does not look at a stale one
// while a printer takes its time) and, for a read that a key may cancel, watches the
// keyboard. A hook left empty does nothing besides the wait itself.
struct LineWaits {
  // Closing is about to wait for the transmitter to drain, a wait that lasts up to
  // closeDrainLimit.
  std::function<void()> beforeDrain;
  // Asked while that wait finds the transmitter sending nothing for a quarter of a second
  // (its far end holds the line): true drops what it still holds and closes at once.
  std::function<bool()> giveUpDrain;
  // A write is about to wait for room: paints what is due and returns `timeout`,
  // shortened so that the next paint comes in time.
  std::function<std::chrono::milliseconds(std::chrono::milliseconds timeout)> beforeWait;
  // A read waits for a byte: sleeps until `fd` is readable, a key when `keyboard`, a
  // termination request or the timeout. Empty: a poll on `fd` and the termination pipe.
  std::function<void(std::chrono::milliseconds timeout, int fd, bool keyboard)> awaitInput;
  // How many of the program's sleeps have ended. While the queue holds bytes the driver is
  // looked at once per count, so that a reader that did not sleep takes queued bytes without
  // a system call. Empty: the driver is looked at before every byte.
  std::function<std::uint64_t()> wakeups;
  // How many times the process has been continued after a stop. The looks after a change
  // take all the driver kept meanwhile without an overflow: the program did not run, so
  // it had no chance to look. Empty: no stop is known of.
  std::function<std::uint64_t()> continues;
};

class SerialChannel {
 public:
  static constexpr int kQueueSize = ReceiveQueue::kCapacity;

  SerialChannel() = default;
  explicit SerialChannel(LineWaits waits) : waits_(std::move(waits)) {}
  ~SerialChannel();
  SerialChannel(SerialChannel&&) noexcept;
  SerialChannel& operator=(SerialChannel&&) noexcept;

  // Conditions: badFileName for a malformed text or 8 data bits with parity E/O,
  // deviceUnavailable for no such device (or not a tty, or held by another program),
  // fileAlreadyOpen.
  void openChannel(std::string_view openText);
  bool isOpen() const;
  // Every byte unchanged, in order; waits (never spins) while the driver holds 512
  // bytes or will take no more. A hung-up line raises deviceIoError, as a read does;
  // any other failing write deviceFault. With `cancel`, a wait in which the line has
  // taken nothing for a quarter of a second (its far end holds it) calls it after each
  // wake: true throws WriteCancelled.
  void write(std::string_view bytes, const CancelCheck& cancel = {});
  // Drops what the driver still holds for sending (a transfer the operator gave up): the
  // next close then does not wait for the transmitter. A later write ends that.
  void abandonOutput();
  // The text followed by exactly one CR.
  void writeLine(std::string_view text);
  // The received bytes not yet read (0 to 512), and whether there are none. Both only
  // look: they never wait, never raise and leave the marks alone.
  int bytesWaiting();
  bool atEnd();
  // The bytes already in the queue, without looking at the driver: a loop that has
  // emptied the queue can then wait on descriptor() instead of looking again.
  int queuedBytes() const { return queue_.size(); }
  // `count` bytes in arrival order. Before each byte, and on every look while waiting
  // for one, the marks are checked: deviceIoError for a line error, else
  // communicationBufferOverflow (either clears both). A hung-up line raises
  // deviceIoError. A negative count raises illegalFunctionCall, one beyond the longest
  // text (32,767) outOfStringSpace; 0 gives "". Reads and writes on a closed channel
  // raise badFileNameOrNumber.
  // Waits without a time limit; with `cancel`, the wait also wakes for keys and calls
  // it after each wake: true throws ReadCancelled.
  std::string readBytes(int count, const CancelCheck& cancel = {});
  // One line up to its CR (not included). LF is kept, and so is a CR right after a run
  // of LFs; NUL is dropped. Waits like readBytes until the CR arrives.
  std::string readLine(const CancelCheck& cancel = {});
  // Runs the beforeDrain hook, drains with a bound, then discards; lowers DTR and RTS. Closing a
  // closed channel does nothing.
  void closeChannel() noexcept;
  // The line's descriptor for waits; -1 while closed.
  int descriptor() const;
  // How many received bytes the queue keeps before it overflows: kQueueSize unless
  // raised. A reader that must not lose a reply while the operator reads (a directory
  // listing at its page prompt) raises it for as long as it runs.
  void setReceiveLimit(int bytes) { queue_.setCapacity(bytes); }

 private:
  void lookIfDue();  // drain, unless the queue holds bytes and nothing slept since the last
  void drain();  // moves what the driver holds into the queue; never raises
  bool stoppedSinceLook();  // the process was continued since the last call
  void checkErrorCounts();
  std::uint8_t takeByte(const CancelCheck& cancel);
  void waitForRoom(int queued);
  void requireOpen() const;
  void forget();

  void waitOn(short events, int timeoutMs);

  LineWaits waits_;
  FileDescriptor fd_;
  ReceiveQueue queue_;
  MarkedInput input_;
  bool marksErrors_ = false;     // PARMRK is on: the driver's escapes are undone
  bool hungUp_ = false;          // seen by a drain, raised by the next read that waits
  bool outputAbandoned_ = false;  // abandonOutput since the last write: close without a drain
  std::uint64_t lookedAtWakeup_ = 0;  // waits_.wakeups() at the last look at the driver
  std::uint64_t continuesSeen_ = 0;   // waits_.continues() at the last look
  int heldLeft_ = 0;  // > 0: looks still move what the kernel kept through a stop
  bool hasModemLines_ = false;   // DTR/RTS and the driver's transmit queue are the line's
  bool countsErrors_ = false;     // TIOCGICOUNT works on this device
  serial_icounter_struct countsSeen_{};  // its counters at the last look
  int speed_ = 9600;
  termios savedMode_{};  // the device's mode before the open, put back at close
};

// The device path that a port name ("COM1:" or "COM2:") stands for.
std::string serialDevicePath(std::string_view port);

// How long closing waits for the transmitter to send `queuedBytes` at `speed` baud
// before what is left is discarded: their time on the line, plus two seconds.
std::chrono::milliseconds closeDrainLimit(int queuedBytes, int speed);

}  // namespace vostra
