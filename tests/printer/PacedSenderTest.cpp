// Paced sending over a pseudo-terminal whose master plays the printer's flow control;
// the messages are read from the console's cells.

#include "printer/PacedSender.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/screen/Console.h"
#include "support/FakeTerminal.h"
#include "support/PtyPair.h"
#include "platform/line/SerialChannel.h"
#include "ui/ConsoleWaits.h"

namespace vostra {
namespace {

constexpr int kFirstRow = 12;
const std::string kStopped = std::string(30, ' ') + "TRANSMISSION STOPPED";
const std::string kRestarted = std::string(29, ' ') + "TRANSMISSION RESTARTED";
const std::string kAborted = std::string(30, ' ') + "TRANSMISSION ABORTED";

class PacedSenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console.resetViewport();
    console.clearScreen();
    console.setViewport(10, 20);
    console.moveCursor(kFirstRow, 1);
    channel.openChannel("COM1:9600,N,8,1,CS,DS,CD");
  }
  void TearDown() override {
    channel.closeChannel();
  }

  // Row `row` without its trailing blanks.
  std::string rowText(int row) const {
    std::string text;
    for (int column = 1; column <= 80; ++column)
      text += static_cast<char>(console.screen().at(row, column).ch);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  // Runs each action at its wait of the program, counting waits from 1.
  void atWaits(std::map<int, std::function<void()>> actions) {
    terminal.onWait = [actions = std::move(actions), waits = 0]() mutable {
      if (auto action = actions.find(++waits); action != actions.end()) action->second();
    };
  }

  FakeClock clock;
  FakeTerminal terminal{&clock};
  Console console{terminal, clock};
  testing::PtyPair pty;
  SerialChannel channel{consoleWaits(console)};
};

TEST_F(PacedSenderTest, AnEmptyBufferWritesAndReadsNothing) {
  pty.send("\x13");
  EXPECT_EQ(PacedSender::send(console, channel, ""), SendResult::completed);
  EXPECT_EQ(channel.bytesWaiting(), 1);  // the XOFF was not read
  channel.closeChannel();
  EXPECT_EQ(pty.receiveAvailable(), "");
  EXPECT_EQ(console.cursorRow(), kFirstRow);
  EXPECT_EQ(rowText(kFirstRow), "");
}

TEST_F(PacedSenderTest, ALongestBufferArrivesWholeAndInOrder) {
  std::string buffer(32767, '\0');
  for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<char>(i * 7 % 251);
  std::string arrived;
  std::thread printer([&] { arrived = pty.receive(buffer.size()); });
  EXPECT_EQ(PacedSender::send(console, channel, buffer), SendResult::completed);
  printer.join();
  EXPECT_EQ(arrived, buffer);
}

TEST_F(PacedSenderTest, AnOverflowReportIsShownAndSendingGoesOn) {
  pty.send("v");
  EXPECT_EQ(PacedSender::send(console, channel, "AB"), SendResult::completed);
  EXPECT_EQ(pty.receive(2), "AB");
  EXPECT_EQ(rowText(kFirstRow), "Buffer Overflow");
  EXPECT_EQ(console.cursorRow(), kFirstRow + 1);
  EXPECT_EQ(console.cursorColumn(), 1);
}

TEST_F(PacedSenderTest, MessagesArePaintedBeforeTheTransferEndsAtMostEvery20Ms) {
  pty.send("vv");
  const int before = terminal.presents();
  EXPECT_EQ(PacedSender::send(console, channel, "ABC"), SendResult::completed);
  // The first message at once; the second, within 20 ms of it, when the transfer ends.
  EXPECT_EQ(terminal.presents() - before, 2);
  EXPECT_EQ(rowText(kFirstRow), "Buffer Overflow");
  EXPECT_EQ(rowText(kFirstRow + 1), "Buffer Overflow");
}

TEST_F(PacedSenderTest, XoffSuspendsUntilXonAndDropsWhatComesBetween) {
  pty.send("\x13");
  std::string duringSuspension = "not looked at";
  atWaits({{1,
             [&] {
               duringSuspension = pty.receiveAvailable();
               pty.send("xv\x13");
             }},
            {2, [&] {
               duringSuspension += pty.receiveAvailable();
               pty.send("\x11");
             }}});
  EXPECT_EQ(PacedSender::send(console, channel, "ABC"), SendResult::completed);
  EXPECT_EQ(duringSuspension, "A");  // nothing after A until XON came
  EXPECT_EQ(pty.receive(2), "BC");
  EXPECT_EQ(rowText(kFirstRow), kStopped);
  EXPECT_EQ(rowText(kFirstRow + 1), kRestarted);
  EXPECT_EQ(rowText(kFirstRow + 2), "");  // the "v" inside the pause was dropped
  EXPECT_TRUE(channel.atEnd());
}

// The wait looks at the keys only for Esc: the others are there after the transfer,
// in the order typed.
TEST_F(PacedSenderTest, KeysTypedDuringASuspensionStayForWhatComesNext) {
  pty.send("\x13");
  atWaits({{1, [&] { terminal.type("q"); }}, {2, [&] { terminal.type("\r"); }}, {3, [&] { pty.send("\x11"); }}});
  EXPECT_EQ(PacedSender::send(console, channel, "ABC"), SendResult::completed);
  EXPECT_EQ(pty.receive(3), "ABC");
  EXPECT_EQ(console.readKeyNoWait(), "q");
  EXPECT_EQ(console.readKeyNoWait(), "\r");
  EXPECT_EQ(console.readKeyNoWait(), "");
}

TEST_F(PacedSenderTest, XonWithoutXoffIsDroppedSilently) {
  pty.send("\x11");
  EXPECT_EQ(PacedSender::send(console, channel, "AB"), SendResult::completed);
  EXPECT_EQ(pty.receive(2), "AB");
  EXPECT_TRUE(channel.atEnd());
  EXPECT_EQ(rowText(kFirstRow), "");
  EXPECT_EQ(console.cursorRow(), kFirstRow);
}

TEST_F(PacedSenderTest, OneReplyIsExaminedAfterEachByte) {
  pty.send("v\x13");
  std::string beforeXon;
  atWaits({{1, [&] {
               beforeXon = pty.receiveAvailable();
               pty.send("\x11");
             }}});
  EXPECT_EQ(PacedSender::send(console, channel, "ABC"), SendResult::completed);
  EXPECT_EQ(beforeXon, "AB");  // "v" after A, XOFF after B
  EXPECT_EQ(pty.receive(1), "C");
  EXPECT_EQ(rowText(kFirstRow), "Buffer Overflow");
  EXPECT_EQ(rowText(kFirstRow + 1), kStopped);
  EXPECT_EQ(rowText(kFirstRow + 2), kRestarted);
}

TEST_F(PacedSenderTest, EscDuringASuspensionAbandonsTheTransfer) {
  pty.send("\x13");
  atWaits({{1, [&] { terminal.type("q"); }}, {2, [&] { terminal.type("\x1b"); }}});
  EXPECT_EQ(PacedSender::send(console, channel, "ABC"), SendResult::aborted);
  EXPECT_FALSE(terminal.keysLeft());
  EXPECT_EQ(console.readKeyNoWait(), "") << "the key typed before Esc goes with it";
  channel.closeChannel();
  EXPECT_EQ(pty.receiveAvailable(), "A");
  EXPECT_EQ(rowText(kFirstRow), kStopped);
  EXPECT_EQ(rowText(kFirstRow + 1), kAborted);
}

// A printer that reads nothing: the kernel takes some kilobytes, then the write waits for
// room that never comes. Esc abandons the transfer there as in an XOFF wait. (Without a
// way out the write would wait until the printer reads again, which it does after a while
// so that the test ends either way.)
TEST_F(PacedSenderTest, EscWhileTheLineTakesNothingAbandonsTheTransfer) {
  const std::string buffer(32767, 'L');
  std::atomic<bool> sent{false};
  std::thread printerReadsLate([&] {
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
         !sent && std::chrono::steady_clock::now() < until;)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    while (!sent) {
      pty.receiveAvailable();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  terminal.type("q");
  terminal.type("\x1b");
  const SendResult result = PacedSender::send(console, channel, buffer);
  sent = true;
  printerReadsLate.join();

  EXPECT_EQ(result, SendResult::aborted);
  EXPECT_EQ(rowText(kFirstRow), kAborted);
  EXPECT_EQ(console.readKeyNoWait(), "") << "the key typed before Esc goes with it";
  channel.closeChannel();
  const std::string& arrived = pty.received();
  EXPECT_LT(arrived.size(), buffer.size()) << "nothing more was sent after the Esc";
  EXPECT_GT(arrived.size(), 1000u) << "the kernel took what it could first";
}

// The progress hook hears each byte once it has gone and its check has run, in order;
// a transfer abandoned in a check reports nothing more.
TEST_F(PacedSenderTest, TheProgressHookHearsEachByteAfterItsCheck) {
  std::vector<std::pair<std::size_t, std::string>> heard;  // the count, and the row below the first
  const SendProgress hook = [&](std::size_t sent) { heard.emplace_back(sent, rowText(kFirstRow + 1)); };
  pty.send("\x13");
  atWaits({{1, [&] { pty.send("\x11"); }}});
  EXPECT_EQ(PacedSender::send(console, channel, "ABC", hook), SendResult::completed);
  EXPECT_EQ(heard, (std::vector<std::pair<std::size_t, std::string>>{{1, kRestarted}, {2, kRestarted}, {3, kRestarted}}))
      << "the XOFF read after the first byte was answered before that byte was reported";

  heard.clear();
  pty.send("\x13");
  atWaits({{1, [&] { terminal.type("\x1b"); }}});
  EXPECT_EQ(PacedSender::send(console, channel, "DEF", hook), SendResult::aborted);
  EXPECT_TRUE(heard.empty());
  channel.closeChannel();
  EXPECT_EQ(pty.receiveAvailable(), "ABCD");
}

TEST_F(PacedSenderTest, TheCheckLooksOnlyWhenTheCountSaysSo) {
  pty.send("v");
  EXPECT_EQ(PacedSender::checkReply(console, channel, 0), SendResult::completed);
  EXPECT_EQ(channel.bytesWaiting(), 1);
  EXPECT_EQ(PacedSender::checkReply(console, channel, 1), SendResult::completed);
  EXPECT_TRUE(channel.atEnd());
  EXPECT_EQ(rowText(kFirstRow), "Buffer Overflow");
}

}  // namespace
}  // namespace vostra
