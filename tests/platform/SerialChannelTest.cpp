// The serial channel over a real pseudo-terminal: the test holds the printer's end.

#include "platform/line/SerialChannel.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/screen/Console.h"
#include "platform/base/ErrorCondition.h"
#include "support/FakeTerminal.h"
#include "support/PtyPair.h"
#include "ui/ConsoleWaits.h"

namespace vostra {
namespace {

using testing::PtyPair;

constexpr const char* kOpenText = "COM1:9600,N,8,1,CS,DS,CD";

// The condition number that `action` raises, or 0 when it raises none.
template <typename Action>
int conditionOf(Action&& action) {
  try {
    action();
  } catch (const ErrorCondition& condition) {
    return condition.number();
  }
  return 0;
}

class SerialChannelTest : public ::testing::Test {
 protected:
  void open() { channel.openChannel(kOpenText); }

  FakeClock clock;
  FakeTerminal terminal{&clock};
  Console console{terminal, clock};
  PtyPair pty;
  SerialChannel channel{consoleWaits(console)};
};

// A channel handed no waits sleeps on its line alone, until the byte comes: the console
// is never asked to wait or paint.
TEST_F(SerialChannelTest, AChannelWithoutWaitsSleepsOnItsLineAlone) {
  SerialChannel bare;
  bare.openChannel(kOpenText);
  int consoleAsked = 0;
  terminal.onWait = [&] { ++consoleAsked; };
  std::thread printer([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    pty.writeAll("Z");
  });
  EXPECT_EQ(bare.readBytes(1), "Z");
  printer.join();
  EXPECT_EQ(consoleAsked, 0);
}

TEST_F(SerialChannelTest, WriteLineAddsExactlyOneCrAndWriteAddsNothing) {
  open();
  channel.writeLine("ABC");
  EXPECT_EQ(pty.receive(4), "ABC\r");
  channel.write("D");
  channel.writeLine("");
  EXPECT_EQ(pty.receive(2), "D\r");
  channel.closeChannel();
  EXPECT_EQ(pty.receiveAvailable(), "");
}

TEST_F(SerialChannelTest, WritePassesEveryByteUnchanged) {
  open();
  const std::string bytes("\t\n\r\0\x1a\x11\x13\xff\x7f", 9);
  channel.write(bytes);
  EXPECT_EQ(pty.receive(bytes.size()), bytes);
}

TEST_F(SerialChannelTest, BytesBeyondTheQueueAreDiscardedAndRaiseOverflowOnce) {
  open();
  std::string arrived;
  for (int i = 0; i < 600; ++i) arrived += static_cast<char>('!' + i % 90);
  pty.send(arrived);

  EXPECT_EQ(channel.bytesWaiting(), 512);
  EXPECT_FALSE(channel.atEnd());
  EXPECT_EQ(conditionOf([&] { channel.readBytes(1); }), 69);
  EXPECT_EQ(channel.readBytes(1), arrived.substr(0, 1));
  EXPECT_EQ(channel.readBytes(511), arrived.substr(1, 511));
  EXPECT_TRUE(channel.atEnd());
}

// The looks after the process was continued take all that the driver kept while it was
// stopped, beyond the queue's 512 bytes and without an overflow, though the kernel hands
// over more than its line discipline's 4 KiB in pieces; then the queue's limit holds again.
TEST_F(SerialChannelTest, TheLookAfterAContinueTakesWhatTheDriverKeptWithoutAnOverflow) {
  std::uint64_t continues = 0;
  LineWaits waits = consoleWaits(console);
  waits.continues = [&continues] { return continues; };
  SerialChannel stopped(std::move(waits));
  stopped.openChannel(kOpenText);
  std::string kept;
  for (int i = 0; i < 6000; ++i) kept += static_cast<char>('A' + i % 26);
  pty.send(kept.substr(0, 4000));
  pty.writeAll(kept.substr(4000));  // beyond the line discipline's room: it waits in front

  ++continues;
  std::string taken;
  for (int looks = 0; looks < 100 && taken.size() < kept.size(); ++looks) {
    taken += stopped.readBytes(stopped.bytesWaiting());
    console.idle(std::chrono::milliseconds(1), {}, false);
  }
  EXPECT_EQ(taken, kept);
  EXPECT_EQ(stopped.bytesWaiting(), 0);  // a look that finds the driver short of full ends it
  console.idle(std::chrono::milliseconds(1), {}, false);
  pty.send(std::string(600, 'b'));
  EXPECT_EQ(stopped.bytesWaiting(), 512);
  EXPECT_EQ(conditionOf([&] { stopped.readBytes(1); }), 69);
}

// Bytes that arrive while the queue still holds some wait in the driver until the next
// look, which comes after the program has slept (or once the queue is empty); that look
// moves them all, and more than the room left overflows the queue exactly as bytes
// arriving into it one by one would.
TEST_F(SerialChannelTest, TheLookAfterAWakeUpOverflowsTheQueueExactlyBeyondItsRoom) {
  struct Case { int arriving; bool overflow; };
  constexpr Case cases[] = {{222, false}, {223, false}, {224, true}, {600, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arriving);
    open();
    pty.send(std::string(300, 'a'));
    ASSERT_EQ(channel.bytesWaiting(), 300);
    EXPECT_EQ(channel.readBytes(10), std::string(10, 'a'));
    pty.send(std::string(static_cast<std::size_t>(c.arriving), 'b'));
    // No sleep since the look: the queue answers alone.
    EXPECT_EQ(channel.bytesWaiting(), 290);
    EXPECT_EQ(channel.readBytes(1), "a");
    console.idle(std::chrono::milliseconds(1), {}, false);
    EXPECT_EQ(channel.bytesWaiting(), std::min(289 + c.arriving, 512));
    EXPECT_EQ(conditionOf([&] { channel.readBytes(0); }), 0);
    EXPECT_EQ(conditionOf([&] { channel.readBytes(1); }), c.overflow ? 69 : 0);
    // Without an overflow that read took the oldest byte kept.
    EXPECT_EQ(channel.readBytes(c.overflow ? 289 : 288), std::string(c.overflow ? 289 : 288, 'a'));
    const int kept = std::min(c.arriving, 223);
    EXPECT_EQ(channel.readBytes(kept), std::string(static_cast<std::size_t>(kept), 'b'));
    EXPECT_TRUE(channel.atEnd());
    channel.closeChannel();
  }
}

// A channel handed no count of the program's wake-ups cannot tell that it slept, so it
// looks at the driver before every byte: bytes that come while the queue still holds
// some overflow it at the next read.
TEST_F(SerialChannelTest, WithoutAWakeUpCountEveryReadLooksAtTheDriver) {
  SerialChannel bare;
  bare.openChannel(kOpenText);
  pty.send(std::string(300, 'a'));
  ASSERT_EQ(bare.bytesWaiting(), 300);
  EXPECT_EQ(bare.readBytes(10), std::string(10, 'a'));
  pty.send(std::string(300, 'b'));
  EXPECT_EQ(conditionOf([&] { bare.readBytes(1); }), 69);
  EXPECT_EQ(bare.readBytes(290), std::string(290, 'a'));
  EXPECT_EQ(bare.readBytes(222), std::string(222, 'b'));
  EXPECT_TRUE(bare.atEnd());
}

// Terminal mode's way of reading: a look, then every queued byte; the bytes that came
// meanwhile are the next wake-up's look, and overflow it when they are too many.
TEST_F(SerialChannelTest, ReadingTheQueueOutAndSleepingSeesWhatCameMeanwhile) {
  open();
  pty.send(std::string(300, 'c'));
  ASSERT_FALSE(channel.atEnd());
  EXPECT_EQ(channel.queuedBytes(), 300);
  pty.send(std::string(100, 'd'));
  EXPECT_EQ(channel.readBytes(300), std::string(300, 'c'));
  console.idle(std::chrono::milliseconds(1), {}, false);
  ASSERT_FALSE(channel.atEnd());
  EXPECT_EQ(channel.queuedBytes(), 100);
  pty.send(std::string(600, 'e'));
  EXPECT_EQ(channel.readBytes(100), std::string(100, 'd'));
  console.idle(std::chrono::milliseconds(1), {}, false);
  EXPECT_FALSE(channel.atEnd());
  EXPECT_EQ(conditionOf([&] { channel.readBytes(1); }), 69);
  EXPECT_EQ(channel.readBytes(512), std::string(512, 'e'));
  EXPECT_TRUE(channel.atEnd());
}

// A queue of 512 bytes takes 17 to 19 seconds at 300 baud: closing must wait for it.
TEST(CloseDrainLimitTest, CoversTheLineTimeOfAFullTransmitQueueAtEverySpeed) {
  for (int speed : {300, 1200, 2400, 4800, 9600, 19200}) {
    const auto lineTime = std::chrono::milliseconds(512 * 11 * 1000 / speed);  // 7E2 or 8N2
    EXPECT_GT(closeDrainLimit(512, speed), lineTime) << speed;
    EXPECT_GE(closeDrainLimit(0, speed), std::chrono::seconds(1)) << speed;
    EXPECT_LE(closeDrainLimit(0, speed), std::chrono::seconds(5)) << "a dead line holds the program " << speed;
  }
}

TEST_F(SerialChannelTest, ReadBytesCounts) {
  open();
  pty.send("XY");
  EXPECT_EQ(channel.readBytes(0), "");
  EXPECT_EQ(conditionOf([&] { channel.readBytes(-1); }), 5);
  EXPECT_EQ(channel.bytesWaiting(), 2);
  EXPECT_EQ(channel.readBytes(2), "XY");
}

TEST_F(SerialChannelTest, ByteFFFromThePrinterIsReadOnce) {
  open();
  // 0xFF 0x00 x from the printer is data, not an error mark: only the driver marks.
  const std::string wire("\xff" "A\xff\xff\xff\x00" "B", 7);
  pty.send(wire);
  EXPECT_EQ(channel.bytesWaiting(), 7);
  EXPECT_EQ(channel.readBytes(7), wire);
  EXPECT_TRUE(channel.atEnd());
}

struct LineCase {
  std::string wire;
  std::vector<std::string> lines;
  int left;  // bytes still waiting after the lines were read
};

TEST_F(SerialChannelTest, ReadLineRules) {
  const LineCase cases[] = {
      {"A\r\nB\r", {"A", "\nB"}, 0},
      {"A\n\rB\r", {"A\n\rB"}, 0},
      {std::string("A\0B\r", 4), {"AB"}, 0},
      {"\n\n\rX\r", {"\n\n\rX"}, 0},
      {"\n\nY\r", {"\n\nY"}, 0},
      {"A\r\nB\r\n", {"A", "\nB"}, 1},
      {"\r\r", {"", ""}, 0},
      {"A\nB\r", {"A\nB"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.wire));
    open();
    pty.send(c.wire);
    for (const auto& line : c.lines) EXPECT_EQ(channel.readLine(), line);
    EXPECT_EQ(channel.bytesWaiting(), c.left);
    channel.closeChannel();
  }
}

TEST_F(SerialChannelTest, ReadLineWaitsUntilItsCrArrives) {
  open();
  pty.send("AB");
  int wakes = 0;
  auto check = [&] {
    if (++wakes == 3) pty.send("C\r");
    return false;
  };
  EXPECT_EQ(channel.readLine(check), "ABC");
  EXPECT_GE(wakes, 3);
}

TEST_F(SerialChannelTest, CancelCheckAbandonsAWait) {
  open();
  pty.send("AB");
  EXPECT_THROW(channel.readLine([] { return true; }), ReadCancelled);
  EXPECT_THROW(channel.readBytes(1, [] { return true; }), ReadCancelled);
}

// A printer that reads nothing: once the kernel's buffer is full the write waits for
// room. The check is asked only after the line has taken nothing for a while, and its
// true gives up; a line that keeps taking bytes never asks it.
TEST_F(SerialChannelTest, AWriteThatTheLineStopsTakingAsksTheCancelCheck) {
  open();
  int asked = 0;
  const std::string block(64 * 1024, 'W');
  EXPECT_THROW(channel.write(block, [&] { return ++asked == 3; }), WriteCancelled);
  EXPECT_EQ(asked, 3);

  asked = 0;
  pty.receiveAvailable();  // the printer reads again
  channel.write("ABC", [&] { return ++asked > 0; });
  EXPECT_EQ(asked, 0) << "a line that takes the bytes is not stalled";
  for (int tries = 0; tries < 2000 && !pty.received().ends_with("ABC"); ++tries) ::usleep(1000);
  const std::string& arrived = pty.received();
  ASSERT_TRUE(arrived.ends_with("ABC"));
  EXPECT_EQ(arrived.find_first_not_of('W'), arrived.size() - 3) << "a part of the block, then ABC";
  EXPECT_LT(arrived.size() - 3, block.size());
}

TEST_F(SerialChannelTest, BytesSentBeforeTheOpenAreNotKept) {
  pty.send("XYZ");
  open();
  EXPECT_TRUE(channel.atEnd());
  EXPECT_EQ(channel.bytesWaiting(), 0);
}

struct OpenCase {
  const char* text;
  const char* device;  // null: the pseudo-terminal
  int condition;       // 0: opens
};

TEST_F(SerialChannelTest, OpenConditions) {
  char regular[] = "/tmp/serial-test-XXXXXX";
  FileDescriptor file(::mkstemp(regular));
  ASSERT_TRUE(file);
  const OpenCase cases[] = {
      {"COM1:9600,N,8,1,CS,DS,CD", nullptr, 0},
      {"COM1:19200,E,7,2,CS,DS,CD", nullptr, 0},
      {"COM1:300,O,7,1", nullptr, 0},
      {"COM1:1200,N,7,1,CS0,DS0,CD0", nullptr, 0},
      {"COM1:9600,E,8,1,CS,DS,CD", nullptr, 64},
      {"COM1:9600,O,8,1,CS,DS,CD", nullptr, 64},
      {"COM1:9600,E,8,1,CS,DS,CD", "/nonexistent/tty", 64},  // the text is checked first
      {"", nullptr, 64},
      {"COM1:", nullptr, 64},
      {"COM1:9600,N,8", nullptr, 64},
      {"COM3:9600,N,8,1,CS,DS,CD", nullptr, 64},
      {"COM1:9601,N,8,1,CS,DS,CD", nullptr, 64},
      {"COM1:9600,X,8,1,CS,DS,CD", nullptr, 64},
      {"COM1:9600,,8,1,CS,DS,CD", nullptr, 64},
      {"COM1:9600,N,6,1,CS,DS,CD", nullptr, 64},
      {"COM1:9600,N,8,3,CS,DS,CD", nullptr, 64},
      {"COM1:9600,N,8,1,CS,XX,CD", nullptr, 64},
      {"COM1:9600,N,8,1,CS500,DS,CD", nullptr, 64},
      {"COM1:9600,N,8,1,", nullptr, 64},
      {"COM1:9600,N,8,1,CS,DS,CD", "/nonexistent/tty", 68},
      {"COM1:9600,N,8,1,CS,DS,CD", regular, 68},
      {"COM1:9600,N,8,1,CS,DS,CD", "/dev/null", 68},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " on " + (c.device ? c.device : "the pty"));
    ::setenv("VOSTRA_COM1", c.device ? c.device : pty.slavePath().c_str(), 1);
    EXPECT_EQ(conditionOf([&] { channel.openChannel(c.text); }), c.condition);
    EXPECT_EQ(channel.isOpen(), c.condition == 0);
    channel.closeChannel();
  }
  ::unlink(regular);
}

TEST_F(SerialChannelTest, SecondPortNamesItsOwnDevice) {
  ::setenv("VOSTRA_COM2", "/nonexistent/tty2", 1);
  EXPECT_EQ(serialDevicePath("COM2:"), "/nonexistent/tty2");
  EXPECT_EQ(serialDevicePath("COM1:"), pty.slavePath());
  EXPECT_EQ(conditionOf([&] { channel.openChannel("COM2:9600,N,8,1,CS,DS,CD"); }), 68);
  ::unsetenv("VOSTRA_COM2");
  ::unsetenv("VOSTRA_COM1");
  EXPECT_EQ(serialDevicePath("COM1:"), "/dev/ttyS0");
  EXPECT_EQ(serialDevicePath("COM2:"), "/dev/ttyS1");
}

TEST_F(SerialChannelTest, AnOpenChannelCannotBeOpenedAgain) {
  open();
  EXPECT_EQ(conditionOf([&] { open(); }), 55);
  channel.write("A");  // the first open still stands
  EXPECT_EQ(pty.receive(1), "A");
}

TEST_F(SerialChannelTest, APortHeldByAnotherChannelIsUnavailable) {
  open();
  SerialChannel other{consoleWaits(console)};
  EXPECT_EQ(conditionOf([&] { other.openChannel(kOpenText); }), 68);
  EXPECT_FALSE(other.isOpen());
  channel.closeChannel();
  other.openChannel(kOpenText);  // closing released the port
  EXPECT_TRUE(other.isOpen());
}

TEST_F(SerialChannelTest, ClosingAClosedChannelDoesNothing) {
  EXPECT_NO_THROW(channel.closeChannel());
  open();
  channel.closeChannel();
  EXPECT_NO_THROW(channel.closeChannel());
  EXPECT_FALSE(channel.isOpen());
  EXPECT_EQ(channel.descriptor(), -1);
  EXPECT_EQ(channel.bytesWaiting(), 0);
  EXPECT_EQ(conditionOf([&] { channel.write("A"); }), 52);
}

// Closing drains the transmitter first, a wait of up to closeDrainLimit on a slow line
// (a pseudo-terminal's drain returns at once): what the owner hands in runs before it,
// once per close of an open line, while the line is still open.
TEST_F(SerialChannelTest, ClosingRunsItsBeforeDrainFirstWhileTheLineIsStillOpen) {
  int runs = 0;
  bool openWhenRun = false;
  SerialChannel* self = nullptr;
  LineWaits waits;
  waits.beforeDrain = [&] {
    ++runs;
    openWhenRun = self->isOpen() && self->descriptor() >= 0;
  };
  SerialChannel hooked(waits);
  self = &hooked;
  hooked.closeChannel();
  EXPECT_EQ(runs, 0) << "a closed channel has nothing to drain";

  hooked.openChannel(kOpenText);
  hooked.write("AB");
  hooked.closeChannel();
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(openWhenRun);
  EXPECT_EQ(pty.receive(2), "AB");
  hooked.closeChannel();
  EXPECT_EQ(runs, 1);

  // Moving hands the hook over with the line; a channel that goes away runs nothing.
  hooked.openChannel(kOpenText);
  {
    SerialChannel moved(std::move(hooked));
    self = &moved;
    moved.closeChannel();
    EXPECT_EQ(runs, 2);
    moved.openChannel(kOpenText);
  }
  EXPECT_EQ(runs, 2);
  EXPECT_FALSE(hooked.isOpen());
}

TEST_F(SerialChannelTest, ClosingDiscardsWhatWasNotRead) {
  open();
  pty.send("XYZ");
  EXPECT_EQ(channel.bytesWaiting(), 3);
  channel.closeChannel();
  open();
  EXPECT_TRUE(channel.atEnd());
}

// A hung-up line is the line error wherever it is met: by a read or by a write, and
// whether or not a look at the line has seen the hang-up first.
TEST_F(SerialChannelTest, AHungUpLineRaisesTheLineErrorOnReadAndWrite) {
  open();
  pty.hangUp();
  EXPECT_EQ(channel.bytesWaiting(), 0);  // looking raises nothing
  EXPECT_EQ(conditionOf([&] { channel.readBytes(1); }), 57);
  EXPECT_EQ(conditionOf([&] { channel.readLine(); }), 57);
  EXPECT_EQ(conditionOf([&] { channel.write("A"); }), 57);
  EXPECT_NO_THROW(channel.closeChannel());

  PtyPair second;
  open();
  second.hangUp();
  EXPECT_EQ(conditionOf([&] { channel.write("A"); }), 57) << "a write that meets the hang-up first";
  EXPECT_EQ(conditionOf([&] { channel.readBytes(1); }), 57) << "and the read after it";
}

TEST_F(SerialChannelTest, AHangUpEndsAWaitingRead) {
  open();
  int wakes = 0;
  auto check = [&] {
    if (++wakes == 2) pty.hangUp();
    return false;
  };
  EXPECT_EQ(conditionOf([&] { channel.readLine(check); }), 57);
}

TEST_F(SerialChannelTest, MovingHandsOverTheOpenLine) {
  open();
  SerialChannel moved(std::move(channel));
  EXPECT_FALSE(channel.isOpen());
  ASSERT_TRUE(moved.isOpen());
  moved.write("M");
  EXPECT_EQ(pty.receive(1), "M");

  moved = SerialChannel();  // as a restart resets the program state
  EXPECT_FALSE(moved.isOpen());
  open();  // the port was released
  EXPECT_TRUE(channel.isOpen());
}

}  // namespace
}  // namespace vostra
