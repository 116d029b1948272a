#pragma once
// Channel 1: the serial line to the printer.
//
// Opened with an open text such as "COM1:9600,N,8,1,CS,DS,CD". "COM1:" and "COM2:" name
// the devices in $VOSTRA_COM1 and $VOSTRA_COM2 (default /dev/ttyS0 and /dev/ttyS1).
// Received bytes wait in a 512-byte queue with an overflow mark and a line-error mark;
// reads check the marks (57 before 69) before each byte. Waits never spin: they sleep
// in the console's idle on the line's descriptor.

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
  void drain();  // moves what the driver holds into the queue
  std::uint8_t takeByte(const CancelCheck& cancel);

  FileDescriptor fd_;
  std::deque<std::uint8_t> queue_;
  bool overflow_ = false;
  bool lineError_ = false;
  bool hungUp_ = false;
  bool pendingMark_ = false;  // a PARMRK 0xFF seen at the end of the last read
  std::string lockPath_;
};

// The device path that a port name ("COM1:" or "COM2:") stands for.
std::string serialDevicePath(std::string_view port);

}  // namespace vostra
