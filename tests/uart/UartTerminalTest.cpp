// Terminal mode on the real line: received bytes in the panel and in LOG.DAT, a break
// giving the line error, leaving terminal mode while the driver still holds typed bytes
// for a slow line, and SIGTERM while it holds them for a line that does not move.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UartFlows.h"

namespace vostra::uart {
namespace {

using e2e::fault::enterTerminalMode;
using e2e::fault::logClosing;
using e2e::fault::logOpening;
using e2e::fault::logRow;
using e2e::fault::maskLogTimes;
using e2e::fault::switchLoggingOn;
using e2e::fault::terminalScreenShown;

class UartTerminal : public UartFlows {};

// The flow, which the USB adapter runs too, is in UartFlows.
TEST_F(UartTerminal, ReceivedBytesShowInThePanelAndLogDatHoldsThemExactly) { receiveAndLog({}, lineRate(9600)); }

TEST_F(UartTerminal, ABreakOnTheLineIsTheLineError) {
  GuestCase guest;
  guest.breaks = true;
  boot(guest, lineRate(9600), std::nullopt);
  ASSERT_TRUE(enterTerminalMode(*util));
  line->send("\x01" "b");  // the line's multiplexer: Ctrl-A b sends a break
  ASSERT_TRUE(e2e::fault::waitForTrap(*util, e2e::fault::kDeviceIoError)) << util->dump();
  ASSERT_TRUE(util->waitUntil([&] { return mainMenuOn(1); })) << util->dump();
  endProgram();
}

// Types `chunks` lines of 76 letters, each echoed whole on row 5 before the next; stops
// early when the program has left the alternate screen. Returns what was typed.
std::string typeChunks(e2e::UtilProcess& util, std::size_t alreadyTyped, int chunks) {
  std::string typed;
  for (int i = 0; i < chunks && util.screen().altScreen(); ++i) {
    const std::string chunk(76, static_cast<char>('a' + (alreadyTyped + typed.size()) / 76 % 26));
    util.type(chunk);
    EXPECT_TRUE(util.waitUntil([&] { return util.text(5, 3, 78) == chunk || !util.screen().altScreen(); }))
        << util.dump();
    typed += chunk;
  }
  return typed;
}

// Typed bytes still in the driver's queue when terminal mode ends, on a 1200 baud line:
// the picture changes at once, and every byte still reaches the printer.
TEST_F(UartTerminal, LeavingTerminalModeWithBytesQueuedPaintsAtOnceAndLosesNothing) {
  boot({}, 0, std::nullopt);  // the line holds still until the queue has filled
  const std::string portSpec = "COM1:1200,N,8,1";
  setUp(2, 5, 2, portSpec);
  ASSERT_TRUE(e2e::waitForMainMenu(*util, 1, portSpec)) << util->dump();
  util->keyDown();
  ASSERT_TRUE(e2e::waitForMainMenu(*util, 2, portSpec)) << util->dump();
  util->keyEnter();
  ASSERT_TRUE(util->waitUntil([&] { return terminalScreenShown(*util); })) << util->dump();

  // A line held still: the bytes fill the host's end of the line and the UART, then the
  // driver's queue. Lines of typing until the host's end stops growing, then four more.
  std::string typed;
  for (std::size_t before = 0; typed.size() < 4096; before = line->waiting()) {
    typed += typeChunks(*util, typed.size(), 1);
    util->settle(milliseconds(300));
    if (line->waiting() > 0 && line->waiting() == before) break;
  }
  typed += typeChunks(*util, typed.size(), 4);
  util->settle(milliseconds(300));
  const std::size_t onTheHost = line->waiting();
  ASSERT_GT(onTheHost, 0u);
  // Beyond the host's end: the UART's FIFO and shift register, and the driver's queue.
  const std::size_t queuedBeyondTheHost = typed.size() - onTheHost - 17;
  ASSERT_GT(queuedBeyondTheHost, 250u) << typed.size() << " typed, " << onTheHost << " on the host's end";
  line->setRate(lineRate(1200));
  util->keyEsc();

  // The terminal screen gives way (to the cleared screen, or the main menu) while bytes
  // still come off the queue: the program paints before it waits for the line.
  std::size_t arrivedWhenChanged = 0;
  ASSERT_TRUE(util->waitUntil([&] {
    bool cleared = true;
    for (int row = 2; row <= 24 && cleared; ++row) cleared = e2e::rowReads(util->screen(), row, "");
    if (!cleared && !mainMenuOn(2)) return false;
    arrivedWhenChanged = line->receivedCount();
    return true;
  })) << util->dump();
  EXPECT_LT(arrivedWhenChanged + 64, queuedBeyondTheHost)
      << "the screen changed only after the driver's queue had drained: " << arrivedWhenChanged << " of "
      << queuedBeyondTheHost << " queued bytes had gone";

  ASSERT_TRUE(e2e::waitForMainMenu(*util, 2, portSpec)) << util->dump();
  line->setRate(1e6);  // what still waits on the host's side of the line, at once
  ASSERT_TRUE(util->waitUntil([&] { return line->receivedCount() >= typed.size(); })) << line->receivedCount();
  EXPECT_TRUE(line->received() == typed) << "the printer got " << line->receivedCount() << " of " << typed.size();
  util->keyUp();
  endProgram(portSpec);
}

// SIGTERM while terminal mode logs and typed bytes wait in the queue of a line that does
// not move: the program ends at once (a plain close would wait the driver's 30 seconds),
// with LOG.DAT complete, the terminal restored, and what had gone out intact.
TEST_F(UartTerminal, EndingTheProgramWithBytesQueuedOnAHeldLine) {
  GuestCase guest;
  guest.monitor = true;
  guest.terminateAtQueue = 200;
  guest.show = {"LOG.DAT"};
  boot(guest, 0, std::nullopt);
  ASSERT_TRUE(enterTerminalMode(*util));
  ASSERT_TRUE(switchLoggingOn(*util));
  line->send("ABC");
  ASSERT_TRUE(util->waitUntil([&] { return util->text(9, 10, 11) == "43"; })) << util->dump();

  std::string typed;
  for (int lines = 0; lines < 100 && util->screen().altScreen(); ++lines) typed += typeChunks(*util, typed.size(), 1);
  ASSERT_FALSE(util->screen().altScreen()) << "the program did not end; " << typed.size() << " bytes typed";
  const auto signalled = std::chrono::steady_clock::now();
  const auto status = util->waitExit(milliseconds(20000));
  ASSERT_TRUE(status) << "the guest did not power off\n" << util->dump();
  EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(10));
  EXPECT_TRUE(util->screen().cursorVisible());

  auto sent = results();
  EXPECT_EQ(sent["STATUS"], "143\n") << "128 + SIGTERM";
  EXPECT_NE(sent["MONITOR"].find("sent SIGTERM at outq "), std::string::npos) << sent["MONITOR"];
  EXPECT_EQ(maskLogTimes(sent["LOG.DAT"]), logOpening() + logRow("ABC") + logClosing());
  line->setRate(1e6);
  util->settle(milliseconds(500));
  const std::string wire = line->received();
  EXPECT_LT(wire.size(), typed.size()) << "the queue of a held line is dropped, not waited for";
  EXPECT_EQ(wire, typed.substr(0, wire.size())) << "what went out is what was typed, in order";
}

}  // namespace
}  // namespace vostra::uart
