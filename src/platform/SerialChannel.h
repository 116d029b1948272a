#pragma once
// Channel 1: the serial line to the printer.
//
// Opened with an open text such as "COM1:9600,N,8,1,CS,DS,CD". "COM1:" and "COM2:" name
// the devices in $VOSTRA_COM1 and $VOSTRA_COM2 (default /dev/ttyS0 and /dev/ttyS1).
// Received bytes wait in a 512-byte queue with an overflow mark and a line-error mark;
// reads check the marks (57 before 69) before each byte. The driver is looked at once a
// wake-up (and whenever the queue is empty); bytes then come from the queue without a
// system call. Waits never spin: they sleep in the console's idle on the line's descriptor.

#include <termios.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/FileDescriptor.h"
#include "platform/MarkedInput.h"
#include "platform/ReceiveQueue.h"

namespace vostra {

// Thrown by a read whose `cancel` check said to give up (the operator pressed Esc).
struct ReadCancelled {};

// Called while a read waits for a byte; returning true abandons the read.
using CancelCheck = std::function<bool()>;

class SerialChannel {
 public:
  static constexpr int kQueueSize = ReceiveQueue::kCapacity;

  SerialChannel() = default;
  ~SerialChannel();
  SerialChannel(SerialChannel&&) noexcept;
  SerialChannel& operator=(SerialChannel&&) noexcept;

  // Conditions: 64 malformed text or 8 data bits with parity E/O, 68 no such device
  // (or not a tty, or held by another program), 55 already open.
  void openChannel(std::string_view openText);
  bool isOpen() const;
  // Every byte unchanged, in order; waits (never spins) while the driver holds 512
  // bytes or will take no more. A failing write (the line hung up) raises 25.
  void write(std::string_view bytes);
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
  // for one, the marks are checked: 57 line error, else 69 overflow (either clears
  // both). A hung-up line raises 57. A negative count raises 5, one beyond the longest
  // text (32,767) 14; 0 gives "". Reads and writes on a closed channel raise 52.
  // Waits without a time limit; with `cancel`, the wait also wakes for keys and calls
  // it after each wake: true throws ReadCancelled.
  std::string readBytes(int count, const CancelCheck& cancel = {});
  // One line up to its CR (not included). LF is kept, and so is a CR right after a run
  // of LFs; NUL is dropped. Waits like readBytes until the CR arrives.
  std::string readLine(const CancelCheck& cancel = {});
  // Bounded drain, then discard; lowers DTR and RTS. Closing a closed channel does nothing.
  void closeChannel() noexcept;
  // The line's descriptor for waits; -1 while closed.
  int descriptor() const;

 private:
  void lookIfDue();  // drain, unless the queue holds bytes and nothing slept since the last
  void drain();  // moves what the driver holds into the queue; never raises
  void checkOverruns();
  std::uint8_t takeByte(const CancelCheck& cancel);
  void waitForRoom(int queued);
  void requireOpen() const;
  void forget();

  FileDescriptor fd_;
  ReceiveQueue queue_;
  MarkedInput input_;
  bool marksErrors_ = false;     // PARMRK is on: the driver's escapes are undone
  bool hungUp_ = false;          // seen by a drain, raised by the next read that waits
  std::uint64_t lookedAtWakeup_ = 0;  // console().wakeups() at the last look at the driver
  bool hasModemLines_ = false;   // DTR/RTS and the driver's transmit queue are the line's
  bool countsOverruns_ = false;  // TIOCGICOUNT works on this device
  int overrunsSeen_ = 0;
  int speed_ = 9600;
  termios savedMode_{};  // the device's mode before the open, put back at close
};

// The device path that a port name ("COM1:" or "COM2:") stands for.
std::string serialDevicePath(std::string_view port);

// How long closing waits for the transmitter to send `queuedBytes` at `speed` baud
// before what is left is discarded: their time on the line, plus two seconds.
std::chrono::milliseconds closeDrainLimit(int queuedBytes, int speed);

}  // namespace vostra
