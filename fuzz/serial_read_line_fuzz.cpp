// SerialChannel::readLine over a real pseudo-terminal, the way the printer's replies
// reach it: the fuzz input is what the printer sends, the channel opens the slave as
// "COM1:" in its own line mode (PARMRK on, so the driver doubles every 0xFF and the
// channel must undo it), and readLine is called until the bytes run out. The lines are
// checked against the line rule stated on its own terms: a CR ends a line unless the
// byte before it was an LF; NULs are dropped; nothing else is changed or lost. More
// than 512 bytes overflow the receive queue: the first read raises 69 and the oldest
// 512 bytes are read after it.

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/FakeClock.h"
#include "FuzzCheck.h"
#include "platform/base/Clock.h"
#include "platform/screen/Console.h"
#include "platform/base/ErrorCondition.h"
#include "platform/base/FileDescriptor.h"
#include "platform/line/SerialChannel.h"
#include "support/RawPty.h"
#include "platform/screen/Terminal.h"
#include "ui/ConsoleWaits.h"

namespace {

using vostra::FileDescriptor;
using vostra::SerialChannel;
namespace fz = vostra::fuzz;

// Twice this, with every 0xFF doubled, still fits the driver's 4 KiB input buffer.
constexpr std::size_t kLongestInput = 1024;
constexpr std::size_t kQueueSize = vostra::ReceiveQueue::kCapacity;
constexpr auto kDeliveryLimit = std::chrono::seconds(5);

// The console's wait, for the channel's read: returns at once, so that a read with
// nothing left to take asks its cancel check straight away.
class NoWaitTerminal final : public vostra::Terminal {
 public:
  void present(const vostra::Screen&) override {}
  std::optional<vostra::KeyText> readKey() override { return std::nullopt; }
  void wait(const vostra::WaitRequest&) override {}
  void beep() override {}
};

// The printer's end of the line. The slave stays open here too, so that the line does
// not hang up while the channel is closed between inputs.
class PrinterLine {
 public:
  PrinterLine() {
    vostra::testing::RawPty pty = vostra::testing::openRawPty();
    master_ = std::move(pty.master);
    slave_ = std::move(pty.slave);
    ::setenv("VOSTRA_COM1", pty.slavePath.c_str(), 1);
  }

  // Sends `bytes` and returns when the channel's side holds all `arriving` of them.
  void send(const std::string& bytes, std::size_t arriving) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      ssize_t n = ::write(master_.get(), bytes.data() + sent, bytes.size() - sent);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) fz::fail("write to the pty master failed");
      sent += static_cast<std::size_t>(n);
    }
    // The kernel moves the bytes across a moment later.
    const auto deadline = std::chrono::steady_clock::now() + kDeliveryLimit;
    while (waitingAtSlave() < arriving) {
      if (std::chrono::steady_clock::now() > deadline) fz::fail("the bytes never reached the slave");
      ::usleep(20);
    }
  }

 private:
  std::size_t waitingAtSlave() const {
    int waiting = 0;
    ::ioctl(slave_.get(), FIONREAD, &waiting);
    return static_cast<std::size_t>(waiting);
  }

  FileDescriptor master_;
  FileDescriptor slave_;
};

struct Setup {
  NoWaitTerminal terminal;
  vostra::FakeClock clock;
  PrinterLine line;
  vostra::Console console{terminal, clock};
};

Setup* setup = nullptr;

// The lines in `bytes` by the rule, and the bytes after the last line's CR.
struct Expected {
  std::vector<std::string> lines;
  std::string unfinished;
};

Expected splitLines(const std::string& bytes) {
  Expected expected;
  std::string line;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    const bool endsLine = c == '\r' && (i == 0 || bytes[i - 1] != '\n');
    if (endsLine) {
      expected.lines.push_back(line);
      line.clear();
    } else if (c != '\0') {
      line += c;
    }
  }
  expected.unfinished = line;
  return expected;
}

// Reads lines until the channel has nothing more; condition 69 is noted, not thrown.
struct Read {
  std::vector<std::string> lines;
  int overflows = 0;
};

Read readAllLines(SerialChannel& channel) {
  Read read;
  const vostra::CancelCheck giveUp = [] { return true; };
  for (;;) {
    try {
      read.lines.push_back(channel.readLine(giveUp));
    } catch (const vostra::ReadCancelled&) {
      return read;
    } catch (const vostra::ErrorCondition& condition) {
      fz::check(condition.number() == 69 && read.overflows == 0 && read.lines.empty(),
                "only an overflow raises, once, before the first line",
                [&] { return "condition " + std::to_string(condition.number()); });
      ++read.overflows;
    }
  }
}

std::string show(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "[" + fz::printable(line) + "]";
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static Setup once;
  setup = &once;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kLongestInput) return -1;  // not added to the corpus
  const std::string sent(reinterpret_cast<const char*>(data), size);

  SerialChannel channel{vostra::consoleWaits(setup->console)};
  channel.openChannel("COM1:9600,N,8,1,CS,DS,CD");
  const std::size_t doubled = static_cast<std::size_t>(std::count(sent.begin(), sent.end(), '\xff'));
  setup->line.send(sent, sent.size() + doubled);

  const int waiting = channel.bytesWaiting();
  fz::check(waiting == static_cast<int>(std::min(sent.size(), kQueueSize)),
            "the queue holds every byte sent, at most 512, each 0xFF once",
            [&] { return std::to_string(waiting) + " waiting of " + std::to_string(sent.size()); });

  const Read read = readAllLines(channel);
  const std::string kept = sent.substr(0, kQueueSize);
  const Expected expected = splitLines(kept);
  fz::check(read.overflows == (sent.size() > kQueueSize ? 1 : 0),
            "more than 512 bytes raise 69 once, fewer never");
  fz::check(read.lines == expected.lines, "the lines are the bytes split by the line rule",
            [&] { return fz::printable(kept) + " gave " + show(read.lines) + ", expected " +
                         show(expected.lines); });
  for (const std::string& line : read.lines)
    fz::check(line.find('\0') == std::string::npos, "a line holds no NUL");
  fz::check(channel.atEnd(), "every byte was taken");
  channel.closeChannel();
  return 0;
}
