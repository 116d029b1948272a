#pragma once
// The guest's COM1 line seen from the host: QEMU's `socket` character device connected
// to a Unix socket that the test listens on, with the test in the place of the wire.
//
// QEMU's 16550 hands a byte on as soon as the guest writes it, whatever the baud rate,
// so the line's speed is modelled here: bytes are taken off the socket no faster than
// `bytesPerSecond` (baud / 10). QEMU writes each byte on its own and its socket holds
// only a few hundred such writes; once that is full QEMU's UART stops, its transmitter
// stays busy and the guest driver's queue fills exactly as on a slow wire, a few hundred
// bytes of delay line later. Bytes towards the guest go at once.
//
// The far end is either a printer device (the simulator's pty: every byte taken off the
// line goes to it and every byte it answers goes to the guest) or the test itself
// (received() and send()). A thread of its own moves the bytes, so the line keeps its
// pace whatever the test is waiting for.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/base/FileDescriptor.h"

namespace vostra::uart {

class PacedLine {
 public:
  // A pace faster than any guest sends: the line takes each byte as it comes.
  static constexpr double kUnpaced = 1e6;

  // Listens on the socket PATH; `printerDevice` empty: the test is the printer.
  PacedLine(std::filesystem::path path, double bytesPerSecond, const std::string& printerDevice = {});
  ~PacedLine();
  PacedLine(const PacedLine&) = delete;
  PacedLine& operator=(const PacedLine&) = delete;

  // The `path` of QEMU's `-chardev socket`.
  const std::filesystem::path& path() const { return path_; }

  // A new pace; 0 holds the line (nothing more is taken off it).
  void setRate(double bytesPerSecond) { rate_ = bytesPerSecond; }
  // Every byte taken off the line so far, in order.
  std::string received() const;
  std::size_t receivedCount() const;
  // When the byte at `index` of received() came off the line, on the system clock (as
  // QEMU's trace tells its times); the clock's epoch for a byte not yet come.
  std::chrono::system_clock::time_point receivedAt(std::size_t index) const;
  // Bytes the guest has sent that still wait in the socket.
  std::size_t waiting() const;
  // Bytes to the guest, written at once (once QEMU has connected).
  void send(std::string_view bytes);

 private:
  void run(std::stop_token stop);
  void acceptTheGuest();
  void takeOffTheLine(double& allowance);
  void passOnTheAnswers();

  std::filesystem::path path_;
  FileDescriptor listener_;
  FileDescriptor connection_;
  std::atomic<int> guest_{-1};  // connection_ once accepted, for the test's thread
  FileDescriptor printer_;
  std::atomic<double> rate_;
  mutable std::mutex mutex_;
  std::string received_;
  // After each read off the line: received_'s size and when.
  std::vector<std::pair<std::size_t, std::chrono::system_clock::time_point>> arrivals_;
  std::jthread mover_;
};

}  // namespace vostra::uart
