// The real line on a USB serial adapter: COM1 is an FTDI adapter (QEMU's usb-serial on an
// xHCI controller) driven by the kernel's ftdi_sio, /dev/ttyUSB0 in the guest. The flows
// of the 16550 run on it unchanged, with what the driver set on the adapter; and the
// adapter is pulled out in the middle of a download and of terminal mode, then put back.
//
// What QEMU's usb-serial does not show, and the 16550 guest does (UartFlashTest,
// UartTerminalTest):
// - Line timing. The model hands each packet to its far end as soon as the guest sends
//   it, whatever the baud rate, and it writes to that end with the whole machine
//   stopped until the write is done. A pace on the far end therefore only slows the
//   machine down: the driver never holds more than the one byte in flight (TIOCOUTQ
//   reads at most 1 even at 960 bytes a second), so no queue fills and the program's
//   bound on it is never met. These cases take the line unpaced, except where bytes
//   must still be flowing when the adapter goes.
// - Breaks, framing, parity and overrun errors. The model never reports the last three;
//   it reports a break from its far end in a packet with no data, and ftdi_sio looks at
//   error bits only in packets with data, so the line-error mark is never set.
// - 7-bit framing. The settings reach the model (its trace shows the data bits, parity,
//   stop bits and baud rate the driver asked for) but it masks nothing: every byte passes
//   as the guest wrote it, all 8 bits.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "AdapterTrace.h"
#include "QmpClient.h"
#include "UartFlows.h"

namespace vostra::uart {
namespace {

using namespace std::chrono_literals;
using e2e::fault::kDeviceIoError;
using e2e::fault::labelBody;

GuestCase usbGuest(bool monitor = false) {
  GuestCase guest;
  guest.adapter = Adapter::ftdiUsb;
  guest.monitor = monitor;
  return guest;
}

class UartUsb : public UartFlows {
 protected:
  // The `kind` of setting in force on the adapter when byte `index` of the wire came off
  // the line ("data": "parity E, data bits 7, stop bits 1").
  std::string settingWhenSent(std::string_view kind, std::size_t index) const {
    return settingAt(parseAdapterTrace(adapterTrace(dir.path())), kind, line->receivedAt(index));
  }
  // Every setting of the trace, for a failure's message.
  std::string settings() const {
    std::string text;
    for (const AdapterSetting& setting : parseAdapterTrace(adapterTrace(dir.path())))
      text += setting.kind + ": " + setting.value + "\n";
    return text;
  }
  std::string events() const { return adapterEvents(dir.path()); }

  // The adapter pulled out (QMP device_del), once QEMU says it is gone.
  void unplug() {
    QmpClient qmp(qmpSocket(dir.path()));
    const std::string reply = qmp.execute(unplugCommand());
    ASSERT_TRUE(succeeded(reply)) << reply;
    ASSERT_FALSE(qmp.waitForEvent("DEVICE_DELETED", 30s).empty()) << "QEMU kept the adapter";
  }
  // The same adapter plugged in again (QMP device_add).
  void replug() {
    QmpClient qmp(qmpSocket(dir.path()));
    const std::string reply = qmp.execute(replugCommand());
    ASSERT_TRUE(succeeded(reply)) << reply;
  }
  // Waits until the guest has seen the adapter come and go as `expected` says.
  bool eventsRead(const std::string& expected) {
    return util->waitUntil([&] { return events() == expected; }, 30s);
  }
};

TEST_F(UartUsb, EveryKindOfDownloadArrivesByteForByte) {
  downloadEveryKind(usbGuest(), 9600, PacedLine::kUnpaced);
  if (HasFatalFailure()) return;
  EXPECT_NE(sent["PORTS"].find("COM1: /dev/ttyUSB0 (from VOSTRA_COM1): can be opened\n"), std::string::npos)
      << sent["PORTS"];
  // The first byte and one halfway through the largest label format.
  for (const std::size_t index : {std::size_t{0}, line->receivedCount() - 16384}) {
    EXPECT_EQ(settingWhenSent("data", index), "parity N, data bits 8, stop bits 1") << index << "\n" << settings();
    EXPECT_EQ(settingWhenSent("baud", index), "baud rate 9600") << index << "\n" << settings();
  }
}

// The program does XON/XOFF itself: the adapter is left without a handshake of its own.
TEST_F(UartUsb, XoffAndXonFromASlowPrinterPaceTheDownload) {
  paceASlowPrinter(usbGuest(), PacedLine::kUnpaced,
                   {"--rate", "480", "--buffer", "4096", "--high-water", "1024", "--low-water", "512"});
  if (HasFatalFailure()) return;
  for (const std::size_t index : {std::size_t{0}, std::size_t{4000}})
    EXPECT_EQ(settingWhenSent("flow_control", index), "flow control 0") << index << "\n" << settings();
}

class UartUsbParity : public UartUsb, public testing::WithParamInterface<ParityCase> {};

// What the driver sets on the adapter is what the program asked for; the port keeps it
// while the program has it open, as a second descriptor reads it.
TEST_P(UartUsbParity, SevenDataBitsWithParityAreSetOnTheAdapter) {
  sendWithSevenBits(usbGuest(true), PacedLine::kUnpaced, GetParam());
  if (HasFatalFailure()) return;
  for (const std::size_t index : {std::size_t{0}, std::size_t{3000}})
    EXPECT_EQ(settingWhenSent("data", index), std::string("parity ") + GetParam().letter + ", data bits 7, stop bits 1")
        << index << "\n" << settings();
  const MonitorReport report = parseMonitor(sent["MONITOR"]);
  EXPECT_GE(report.outqUnder(std::string("9600 7") + GetParam().letter + "1"), 0) << sent["MONITOR"];
}

INSTANTIATE_TEST_SUITE_P(SevenBits, UartUsbParity, testing::Values(ParityCase{"Even", 1, "E"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UartUsb, ReceivedBytesShowInThePanelAndLogDatHoldsThemExactly) { receiveAndLog(usbGuest(), PacedLine::kUnpaced); }

// ---- Pulled out and put back.

// Where the adapter goes: in the middle of a download, while bytes still flow on a
// 9600 baud line, or in terminal mode with logging on after bytes were received.
enum class Unplugged { duringADownload, inTerminalMode };

class UartUsbUnplug : public UartUsb, public testing::WithParamInterface<Unplugged> {};

TEST_P(UartUsbUnplug, TheLineErrorShowsAndTheAdapterPluggedInAgainWorks) {
  const std::string longBody = labelBody(20000), again = labelBody(600);
  GuestCase guest = usbGuest();
  guest.files = {{"LONG.LBL", longBody}, {"AGAIN.LBL", again}};
  guest.show = {"LOG.DAT"};
  boot(guest, lineRate(9600), std::nullopt);  // the test is the printer
  ASSERT_TRUE(eventsRead("present\n")) << events();

  if (GetParam() == Unplugged::duringADownload) {
    openFlashMenu();
    openDownloadMenu();
    chooseDownload(1);
    enterName("long");
    ASSERT_TRUE(util->waitUntil([&] { return line->receivedCount() >= 2000; }, 30s)) << util->dump();
  } else {
    ASSERT_TRUE(e2e::fault::enterTerminalMode(*util));
    ASSERT_TRUE(e2e::fault::switchLoggingOn(*util));
    line->send("ABC");
    ASSERT_TRUE(util->waitUntil([&] { return util->text(9, 10, 11) == "43"; })) << util->dump();
  }
  unplug();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(eventsRead("present\nabsent\n")) << events();
  ASSERT_TRUE(e2e::fault::waitForTrap(*util, kDeviceIoError, 30s)) << util->dump();
  ASSERT_TRUE(util->waitUntil([&] { return mainMenuOn(1); })) << util->dump();

  // What the line still held has come off it; the download got no further than that.
  ASSERT_TRUE(util->waitUntil([&] { return line->waiting() == 0; })) << line->waiting();
  const std::string before = line->received();
  if (GetParam() == Unplugged::duringADownload) {
    EXPECT_LT(before.size(), longBody.size());
    EXPECT_EQ(before, longBody.substr(0, before.size())) << "what went out is the file's beginning, in order";
  } else {
    EXPECT_EQ(before, "");
  }

  replug();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(eventsRead("present\nabsent\npresent\n")) << events();
  openFlashMenu();
  openDownloadMenu();
  download(1, "again", "AGAIN.LBL Downloaded", 30s);
  ASSERT_TRUE(util->waitUntil([&] { return line->receivedCount() >= before.size() + again.size() + 8; }))
      << line->receivedCount();
  EXPECT_EQ(line->received().substr(before.size()), again + "\x02sAAGAIN\r");
  util->keyEsc();
  ASSERT_TRUE(util->waitUntil([&] { return flashMenuShows(2); })) << util->dump();
  util->keyEsc();

  sent = endProgram();
  if (GetParam() == Unplugged::inTerminalMode) {
    EXPECT_EQ(e2e::fault::maskLogTimes(sent["LOG.DAT"]),
              e2e::fault::logOpening() + e2e::fault::logRow("ABC") + e2e::fault::logClosing());
  } else {
    EXPECT_EQ(sent.count("LOG.DAT"), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Usb, UartUsbUnplug, testing::Values(Unplugged::duringADownload, Unplugged::inTerminalMode),
                         [](const auto& info) {
                           return info.param == Unplugged::duringADownload ? "DuringADownload" : "InTerminalMode";
                         });

}  // namespace
}  // namespace vostra::uart
