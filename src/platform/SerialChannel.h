#pragma once
// Channel 1: the serial line to the printer.
//
// Opened with an open text such as "COM1:9600,N,8,1,CS,DS,CD". "COM1:" and "COM2:" name
// the devices in $VOSTRA_COM1 and $VOSTRA_COM2 (default /dev/ttyS0 and /dev/ttyS1).
// Received bytes wait in a 512-byte queue with an overflow mark and a line-error mark;
// reads check the marks (57 before 69) before each byte. Waits never spin: they sleep
// in the console's idle on the line's descriptor.

#include <termios.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "platform/FileDescriptor.h"

namespace vostra {

// Thrown by a read whose `cancel` check said to give up (the operator pressed Esc).
struct ReadCancelled {};

// Called while a read waits for a byte; returning true abandons the read.
using CancelCheck = std::function<bool()>;

class SerialChannel {
 public:
  static constexpr int kQueueSize = 512;

  SerialChannel() = default;
  ~SerialChannel();
  SerialChannel(SerialChannel&&) noexcept;
  SerialChannel& operator=(SerialChannel&&) noexcept;

  // Conditions: 64 malformed text or 8 data bits with parity E/O, 68 no such device
  // (or not a tty, or held by another program), 55 already open.
  void openChannel(std::string_view openText);
  bool isOpen() const;
  void write(std::string_view bytes);
  void writeLine(std::string_view text);
  int bytesWaiting();
  bool atEnd();
  // A negative count raises 5. Waits without a time limit unless `cancel` says stop.
  std::string readBytes(int count, const CancelCheck& cancel = {});
  std::string readLine(const CancelCheck& cancel = {});
  // Bounded drain, then discard; lowers DTR and RTS. Closing a closed channel does nothing.
  void closeChannel();
  // The line's descriptor for waits; -1 while closed.
  int descriptor() const;

 private:
  // Where a PARMRK escape stands in the bytes read from the driver.
  enum class Escape : std::uint8_t { none, afterFF, afterFF00 };

  void drain();  // moves what the driver holds into the queue; never raises
  void decode(std::uint8_t byte);
  void receive(std::uint8_t byte, bool lineError);
  void checkOverruns();
  void checkMarks();
  std::uint8_t takeByte(const CancelCheck& cancel);
  void waitForRoom(int queued);
  void requireOpen() const;

  FileDescriptor fd_;
  std::deque<std::uint8_t> queue_;
  bool overflow_ = false;
  bool lineError_ = false;
  bool hungUp_ = false;
  Escape escape_ = Escape::none;
  bool marksErrors_ = false;    // PARMRK is on: escapes to undo
  bool hasModemLines_ = false;  // DTR/RTS and the driver's transmit queue are the line's
  bool countsOverruns_ = false; // TIOCGICOUNT works on this device
  int overrunsSeen_ = 0;
  int speed_ = 9600;
  termios savedMode_{};  // the device's mode before the open, put back at close
};

// The device path that a port name ("COM1:" or "COM2:") stands for.
std::string serialDevicePath(std::string_view port);

}  // namespace vostra
