// Figures for the serial channel and paced sending over a pseudo-terminal, each as min /
// median / max of its repetitions:
//   - paced-send throughput, ten sends of 32,767 bytes (goal >= 200,000 B/s),
//   - bytes that reach the printer after it sent XOFF, 20 trials (goal <= 1),
//   - CPU used while send waits 1 s for XON and while readLine waits 1 s, three times
//     each (the thread's schedstat; goal < 1% of a core).
// The printer's end is the pty master, played by a thread. Prints human lines and
// key=value lines for bench/run.

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "platform/base/FileDescriptor.h"
#include "platform/line/SerialChannel.h"
#include "platform/screen/Console.h"
#include "support/RawPty.h"
#include "ProcStat.h"
#include "Spread.h"
#include "printer/PacedSender.h"
#include "ui/ConsoleWaits.h"
#include "platform/base/ControlCharacters.h"

using namespace vostra;
using WallClock = std::chrono::steady_clock;

namespace {


struct Pty {
  FileDescriptor master, slave;
  Pty() {
    testing::RawPty pty = testing::openRawPty();
    master = std::move(pty.master);
    slave = std::move(pty.slave);
    ::setenv("VOSTRA_COM1", pty.slavePath.c_str(), 1);
  }
  // Waits up to `ms` for bytes and reads what is there; 0 when none came.
  std::size_t readSome(char* buffer, std::size_t size, int ms) {
    pollfd fd{master.get(), POLLIN, 0};
    if (::poll(&fd, 1, ms) != 1) return 0;
    ssize_t n = ::read(master.get(), buffer, size);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  }
  void send(char byte) { (void)!::write(master.get(), &byte, 1); }
};

using bench::Spread;
using bench::spreadOf;
using bench::spreadText;

// The calling thread's time on a processor (schedstat nanoseconds).
double threadCpuSeconds() {
  return std::strtod(bench::readProcFile("/proc/thread-self/schedstat").c_str(), nullptr) / 1e9;
}

double secondsSince(WallClock::time_point start) {
  return std::chrono::duration<double>(WallClock::now() - start).count();
}

// The console of a run that no one watches: it paints nothing and reads no keys, as the
// transfer's waits and messages still go through it.
struct Screenless {
  NullTerminal terminal;
  SystemClock clock;
  Console console{terminal, clock};
};

void openChannel(SerialChannel& channel) { channel.openChannel("COM1:19200,N,8,1,CS,DS,CD"); }

void throughput() {
  Pty pty;
  Screenless screen;
  SerialChannel channel{consoleWaits(screen.console)};
  openChannel(channel);
  const std::string buffer(32767, 'x');
  constexpr int kRounds = 10;
  std::atomic<std::size_t> received{0};
  std::thread printer([&] {
    char chunk[65536];
    while (received < buffer.size() * kRounds)
      received += pty.readSome(chunk, sizeof chunk, 1000);
  });
  std::vector<double> rates;
  auto start = WallClock::now();
  for (int i = 0; i < kRounds; ++i) {
    const auto round = WallClock::now();
    PacedSender::send(screen.console, channel, buffer);
    rates.push_back(static_cast<double>(buffer.size()) / secondsSince(round));
  }
  double elapsed = secondsSince(start);
  printer.join();
  const Spread rate = spreadOf(rates);
  std::printf("paced send throughput: %.0f B/s (%d x %zu bytes in %.3f s; goal >= 200000)\n",
              buffer.size() * kRounds / elapsed, kRounds, buffer.size(), elapsed);
  std::printf("  a send of %zu bytes, min / median / max of %d: %s B/s\n", buffer.size(), kRounds,
              spreadText(rate, "%.0f").c_str());
  std::printf("serial_paced_send_rate=%s\n", spreadText(rate, "%.0f").c_str());
}

// Two figures. At the printer: bytes that arrive after it sent XOFF. A pty has no
// 512-byte transmit bound (TIOCOUTQ says 0), so this counts what the kernel still had
// in flight. At the sender: bytes written after the XOFF had reached the line's
// receive side (the slave's FIONREAD turned non-zero), which is the sender's own
// reaction; the steps are those of PacedSender::send, with a count of bytes written.
void bytesAfterXoff() {
  constexpr int kTrials = 20;
  constexpr std::size_t kBefore = 1000;
  std::size_t worstArrived = 0, totalArrived = 0;
  long worstWritten = 0, totalWritten = 0;
  std::vector<double> reactions;
  for (int trial = 0; trial < kTrials; ++trial) {
    Pty pty;
    Screenless screen;
    SerialChannel channel{consoleWaits(screen.console)};
    openChannel(channel);
    const std::string buffer(20000, 'x');
    std::atomic<long> written{0};
    long writtenWhenReceivable = 0, writtenWhenSuspended = 0;
    std::size_t arrivedAfter = 0;
    std::thread printer([&] {
      char chunk[65536];
      std::size_t received = 0;
      while (received < kBefore) received += pty.readSome(chunk, kBefore - received, 1000);
      // Count from the moment the XOFF is sent: an upper bound that includes the pty's
      // delivery time. (Waiting until the XOFF shows in the slave's FIONREAD races with
      // the sender, which may already have read it.)
      pty.send(kXoff);
      writtenWhenReceivable = written;
      auto pause = WallClock::now();
      while (secondsSince(pause) < 0.1) arrivedAfter += pty.readSome(chunk, sizeof chunk, 10);
      writtenWhenSuspended = written;
      pty.send(kXon);
      received += arrivedAfter;
      while (received < buffer.size()) received += pty.readSome(chunk, sizeof chunk, 1000);
    });
    for (char byte : buffer) {
      channel.write({&byte, 1});
      ++written;
      PacedSender::checkReply(screen.console, channel, channel.bytesWaiting());
    }
    printer.join();
    long reaction = std::max(0L, writtenWhenSuspended - writtenWhenReceivable);
    worstArrived = std::max(worstArrived, arrivedAfter);
    totalArrived += arrivedAfter;
    worstWritten = std::max(worstWritten, reaction);
    reactions.push_back(static_cast<double>(reaction));
    totalWritten += reaction;
  }
  std::printf("bytes reaching the printer after its XOFF: worst %zu, mean %.1f (pty in-flight)\n",
              worstArrived, static_cast<double>(totalArrived) / kTrials);
  std::printf("bytes written after XOFF was sent: worst %ld, mean %.2f over %d trials "
              "(goal <= 1)\n",
              worstWritten, static_cast<double>(totalWritten) / kTrials, kTrials);
  std::printf("serial_bytes_after_xoff=%s\n", spreadText(spreadOf(reactions), "%.0f").c_str());
}

// The check after one byte found XOFF: CPU while it waits 1 s for XON, as a share of a core.
double cpuWhileSuspended() {
  Pty pty;
  Screenless screen;
  SerialChannel channel{consoleWaits(screen.console)};
  openChannel(channel);
  pty.send(kXoff);
  while (channel.atEnd()) ::usleep(1000);
  std::thread printer([&] {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    pty.send(kXon);
  });
  double cpu = threadCpuSeconds();
  auto start = WallClock::now();
  PacedSender::checkReply(screen.console, channel, channel.bytesWaiting());
  double elapsed = secondsSince(start);
  cpu = threadCpuSeconds() - cpu;
  printer.join();
  std::printf("CPU while send waits for XON: %.3f ms in %.2f s = %.3f%% of a core (goal < 1%%)\n",
              cpu * 1e3, elapsed, 100.0 * cpu / elapsed);
  return cpu / elapsed;
}

double cpuWhileReadLineWaits() {
  Pty pty;
  Screenless screen;
  SerialChannel channel{consoleWaits(screen.console)};
  openChannel(channel);
  std::thread printer([&] {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    (void)!::write(pty.master.get(), "LINE\r", 5);
  });
  double cpu = threadCpuSeconds();
  auto start = WallClock::now();
  std::string line = channel.readLine();
  double elapsed = secondsSince(start);
  cpu = threadCpuSeconds() - cpu;
  printer.join();
  std::printf("CPU while readLine waits: %.3f ms in %.2f s = %.3f%% of a core (goal < 1%%)%s\n",
              cpu * 1e3, elapsed, 100.0 * cpu / elapsed, line == "LINE" ? "" : " [wrong line]");
  return cpu / elapsed;
}

}  // namespace

int main() {
  throughput();
  bytesAfterXoff();
  std::vector<double> suspended, readLine;
  for (int i = 0; i < 3; ++i) {
    suspended.push_back(100 * cpuWhileSuspended());
    readLine.push_back(100 * cpuWhileReadLineWaits());
  }
  std::printf("serial_cpu_percent_waiting_for_xon=%s\n", spreadText(spreadOf(suspended), "%.4f").c_str());
  std::printf("serial_cpu_percent_waiting_for_a_line=%s\n", spreadText(spreadOf(readLine), "%.4f").c_str());
}
