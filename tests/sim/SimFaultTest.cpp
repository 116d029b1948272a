// The faults a test can ask of the simulator: no answer, a late answer, no XON, a flood
// of lines, a hang-up.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>

#include "SimHarness.h"

namespace vostra::simtest {
namespace {

// Starts a simulator with one fault option per test, talks to it over its line as the utility
// would, and judges the fault by the bytes that come back, the time they take or the transcript.
// This clock is steady, so a change of the system time cannot distort a measured delay.
double seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

TEST(SimFaults, NoReplyNeverAnswersADirectoryRequest) {
  TempDir dir;
  SimProcess sim({"--log", dir.path("log"), "--no-reply"});
  Line line(sim.device());
  line.send("\x02WL\r");
  // Waiting for the note first proves the request was handled, so the silence read next is not
  // just a slow start.
  ASSERT_TRUE(waitForTranscript(dir.path("log"), kindWith("NOTE", "no reply")));
  EXPECT_EQ(line.readFor(0.5), "");
  // It still takes commands: a store goes on working, it just stays silent.
  line.send("X\r\n\x02sAQUIET\r\x02WL\r");
  ASSERT_TRUE(waitForTranscript(dir.path("log"), kindWith("CMD", "name=\"QUIET\"")));
  EXPECT_EQ(line.readFor(0.5), "");
}

TEST(SimFaults, ReplyDelayHoldsTheAnswerBack) {
  SimProcess sim({"--reply-delay", "300"});
  Line line(sim.device());
  double sent = seconds();
  line.send("\x02WL\r");
  std::string first = line.readUntil([](const std::string& r) { return !r.empty(); });
  double waited = seconds() - sent;
  ASSERT_FALSE(first.empty());
  // The limit sits 50 ms under the 300 ms asked for, which leaves room for timing differences.
  EXPECT_GE(waited, 0.25);
  // The first read may stop in the middle of the reply, so the carriage returns in both parts are
  // added up until there are three, one for each listed format.
  std::string reply = first + line.readUntil([&first](const std::string& r) {
    return std::count(first.begin(), first.end(), '\r') + std::count(r.begin(), r.end(), '\r') >= 3;
  });
  EXPECT_EQ(splitLines(reply).size(), 3u);
}

struct XonCase {
  bool neverXon;
  bool expectXon;
};

TEST(SimFaults, NeverXonLeavesXoffInForce) {
  for (XonCase c : {XonCase{false, true}, XonCase{true, false}}) {
    std::vector<std::string> arguments = {"--buffer", "256", "--rate", "2000"};
    if (c.neverXon) arguments.push_back("--never-xon");
    SimProcess sim(arguments);
    Line line(sim.device());
    // 250 bytes: past the high-water mark (64), within the buffer; the directory
    // request at the end is taken out last, when the buffer has drained.
    std::string data(246, 'x');
    line.send(data + "\x02WF\r");
    std::string replies = line.readUntil([](const std::string& r) { return r.find("SANS BOLD 14") != std::string::npos; });
    // Reads on after the last font name, so that an XON arriving behind the directory is still
    // seen.
    replies += line.readReply(0.3, 0.5);
    ASSERT_EQ(replies.front(), kXoff) << c.neverXon;
    EXPECT_EQ(replies.find(kXon) != std::string::npos, c.expectXon) << c.neverXon;
    EXPECT_NE(replies.find("B FNT MONO 12"), std::string::npos) << c.neverXon;
  }
}

TEST(SimFaults, FloodAnswersWithThatManyLines) {
  SimProcess sim({"--flood", "2000"});
  Line line(sim.device());
  line.send("\x02WL\r");
  std::string reply =
      line.readUntil([](const std::string& r) { return std::count(r.begin(), r.end(), '\r') >= 2000; });
  // The read above stops at 2000 line ends; this one picks up any surplus, which the exact count
  // below would then reveal.
  reply += line.readReply(0.3, 0.5);
  std::vector<std::string> lines = splitLines(reply);
  ASSERT_EQ(lines.size(), 2000u);
  EXPECT_EQ(lines.front(), "FLOOD LINE 000001 OF 002000");
  EXPECT_EQ(lines.back(), "FLOOD LINE 002000 OF 002000");
}

TEST(SimFaults, HangupAfterClosesTheLineAndExits) {
  TempDir dir;
  std::string link = dir.path("tty");
  SimProcess sim({"--log", dir.path("log"), "--link", link, "--hangup-after", "10"});
  Line line(link);
  // Sends 20 bytes against a limit of 10, so the transcript must hold just the first ten, the
  // digits.
  line.send("0123456789ABCDEFGHIJ");
  EXPECT_TRUE(line.waitForHangup());
  EXPECT_EQ(sim.waitForExit(), std::optional<int>(0));
  auto transcript = readTranscript(dir.path("log"));
  EXPECT_EQ(transcriptBytes(transcript, "RX"), "0123456789");
  EXPECT_TRUE(waitForTranscript(dir.path("log"), kindWith("HANGUP", "received=10"), 0));
  EXPECT_TRUE(waitForTranscript(dir.path("log"), kindWith("EXIT", "reason=hangup"), 0));
  struct stat info {};
  // lstat examines the link itself; stat would follow it and also fail on a link left dangling.
  EXPECT_NE(::lstat(link.c_str(), &info), 0) << "the link outlived the line";
}

}  // namespace
}  // namespace vostra::simtest
