// Flow control of a printer slower than its line: XOFF at the high-water mark, XON at
// the low-water mark, and "v" with lost bytes for a sender that does not stop.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

#include "SimHarness.h"

namespace vostra::simtest {
namespace {

// Label format data of exactly `size` bytes: lines of 'x' ended by CR LF.
std::string formatData(std::size_t size) {
  std::string data;
  while (data.size() < size) data += std::string(30, 'x') + "\r\n";
  data.resize(size);
  data.back() = '\n';
  return data;
}

std::size_t countOf(const std::string& bytes, char wanted) {
  return static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), wanted));
}

long long lostBytes(const std::vector<TranscriptLine>& transcript) {
  long long lost = 0;
  for (const auto& line : transcript) {
    if (line.kind != "LOST") continue;
    std::istringstream fields(line.fields);
    long long offset = 0, count = 0;
    fields >> offset >> count;
    lost += count;
  }
  return lost;
}

// The size of label format `name` in module A, as the directory lists it; 0 when it is
// not listed. A late XOFF or XON ahead of the answer is skipped.
std::size_t storedSize(Line& line, const std::string& name) {
  const std::string start = "A LBL " + name + " ";
  line.send("\x02WL\r");
  std::string reply = line.readUntil([&start](const std::string& r) {
    std::size_t at = r.find(start);
    return at != std::string::npos && r.find('\r', at) != std::string::npos;
  });
  std::size_t at = reply.find(start);
  if (at == std::string::npos) return 0;
  std::string entry = reply.substr(at, reply.find('\r', at) - at);
  return std::stoul(entry.substr(23));
}

TEST(SimFlow, ASenderThatIgnoresXoffGetsOverflowAndLosesTheRest) {
  TempDir dir;
  // XOFF at 64 bytes, XON at 32, 400 bytes a second: the burst fills the buffer at once.
  SimProcess sim({"--log", dir.path("log"), "--buffer", "256", "--rate", "400"});
  Line line(sim.device());
  const std::size_t burst = 1000;
  line.send(formatData(burst));
  std::string replies = line.readUntil([](const std::string& r) { return r.find(kXon) != std::string::npos; });
  std::size_t xoff = replies.find(kXoff), overflow = replies.find('v'), xon = replies.find(kXon);
  ASSERT_NE(xoff, std::string::npos) << "no XOFF";
  ASSERT_NE(overflow, std::string::npos) << "no overflow report";
  ASSERT_NE(xon, std::string::npos) << "no XON";
  EXPECT_LT(xoff, overflow);
  EXPECT_LT(overflow, xon);
  EXPECT_EQ(countOf(replies, kXoff), 1u);

  line.send("\x02sABURST\r");
  std::size_t kept = storedSize(line, "BURST");
  auto transcript = readTranscript(dir.path("log"));
  // Every byte of the burst reached the line; what was not lost was stored.
  EXPECT_EQ(transcriptBytes(transcript, "RX").substr(0, burst), formatData(burst));
  EXPECT_EQ(static_cast<long long>(kept) + lostBytes(transcript), static_cast<long long>(burst));
  EXPECT_GE(kept, 256u);
  EXPECT_LT(kept, burst / 2);  // loose: the printer may take a few bytes out during the burst
  EXPECT_TRUE(waitForTranscript(dir.path("log"), kindWith("FLOW", "XOFF"), 0));
  EXPECT_TRUE(waitForTranscript(dir.path("log"), kindWith("FLOW", "XON level=")));
}

// Sends like the utility: a few bytes at a time, stopping on XOFF until XON comes.
// Returns once everything is sent and no XOFF is in force.
std::string sendHonouringXoff(Line& line, const std::string& data) {
  std::string replies;
  bool stopped = false;
  for (std::size_t at = 0; at < data.size() || stopped;) {
    if (!stopped && at < data.size()) {
      line.send(std::string_view(data).substr(at, 8));
      at += 8;
    }
    std::string more = line.readUntil([](const std::string& r) { return !r.empty(); }, stopped ? kPatience : 0.002);
    for (char byte : more) {
      if (byte == kXoff) stopped = true;
      if (byte == kXon) stopped = false;
    }
    replies += more;
    if (stopped && more.empty()) break;  // no XON within the patience: give up
  }
  return replies;
}

TEST(SimFlow, ASenderThatHonoursXoffLosesNothing) {
  TempDir dir;
  // XOFF at 256 leaves 768 bytes of room for what is sent before the XOFF is seen.
  SimProcess sim({"--log", dir.path("log"), "--buffer", "1024", "--high-water", "256", "--low-water", "64",
                  "--rate", "3000"});
  Line line(sim.device());
  std::string data = formatData(3000);
  std::string replies = sendHonouringXoff(line, data);
  EXPECT_GE(countOf(replies, kXoff), 1u);
  EXPECT_EQ(countOf(replies, kXon), countOf(replies, kXoff));
  EXPECT_EQ(countOf(replies, 'v'), 0u);
  line.send("\x02sAPACED\r");
  EXPECT_EQ(storedSize(line, "PACED"), data.size());
  EXPECT_EQ(lostBytes(readTranscript(dir.path("log"))), 0);
}

struct PacedResult {
  std::size_t xoffs = 0;
  std::size_t overflows = 0;
  bool stuck = false;
};

// Sends exactly as the utility's paced sender does: one byte per write, then one reply
// byte read if any is waiting; after XOFF nothing is sent until XON.
PacedResult sendByteByByte(Line& line, const std::string& data) {
  PacedResult result;
  for (char byte : data) {
    line.send(std::string_view(&byte, 1));
    int waiting = 0;
    ::ioctl(line.fd(), FIONREAD, &waiting);
    if (waiting == 0) continue;
    std::string reply = line.readUntil([](const std::string& r) { return !r.empty(); });
    for (char c : reply) result.overflows += c == 'v';
    if (reply.find(kXoff) == std::string::npos) continue;
    ++result.xoffs;
    std::string rest = line.readUntil([](const std::string& r) { return r.find(kXon) != std::string::npos; });
    if (rest.find(kXon) == std::string::npos) {
      result.stuck = true;
      break;
    }
  }
  return result;
}

TEST(SimFlow, TheDefaultsLeaveRoomForAFullSpeedSenderThatStopsOnXoff) {
  // The longest file the utility sends, at the speed of a pseudo-terminal; the default
  // buffer and marks are what count. The printer's rate is far below what even a loaded
  // machine sends byte by byte, so XOFF surely comes, and high enough to keep it short.
  TempDir dir;
  SimProcess sim({"--log", dir.path("log"), "--rate", "8000"});
  Line line(sim.device());
  std::string data = formatData(32767);
  PacedResult result = sendByteByByte(line, data);
  ASSERT_FALSE(result.stuck);
  EXPECT_GE(result.xoffs, 1u);
  EXPECT_EQ(result.overflows, 0u);
  line.send("\x02sAFULL\r");
  EXPECT_EQ(storedSize(line, "FULL"), data.size());
  EXPECT_EQ(lostBytes(readTranscript(dir.path("log"))), 0);
}

TEST(SimFlow, DefaultBufferTakesAFullImageBurstOnlyWithFlowControl) {
  // With the defaults (32768 bytes, XOFF at 8192) a 40000-byte burst is stopped by XOFF.
  SimProcess sim({});
  Line line(sim.device());
  line.send(formatData(40000));
  std::string replies = line.readUntil([](const std::string& r) { return r.find('v') != std::string::npos; });
  EXPECT_EQ(replies.substr(0, 2), (std::string{kXoff, 'v'}));
}

}  // namespace
}  // namespace vostra::simtest
