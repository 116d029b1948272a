// Flash programming on the real line: a listing and downloads of every kind, up to the
// largest file allowed, byte for byte at the printer and on the screen, at 9600 and
// 19200 baud with the line paced, while the driver's queue never holds more than 512;
// a download's result at 1200 baud, XOFF/XON from a slow printer, 7 data bits with
// parity as the driver runs them, and COM2 with no UART behind it. The flows that the
// USB adapter runs too are in UartFlows.

#include <gtest/gtest.h>

#include <string>

#include "UartFlows.h"

namespace vostra::uart {
namespace {

using namespace std::string_literals;
using e2e::fault::labelBody;

const std::string kRule = e2e::utf8FromCp437(std::string(80, '\xC4'));

// A directory line as the simulator writes it, with its size.
std::string listed(std::string_view module, std::string_view kind, std::string_view name, int size) {
  const std::string line = std::string(module) + " " + std::string(kind) + " " + std::string(name);
  const std::string digits = std::to_string(size);
  return line + std::string(6 + 16 - line.size() + 1 + 7 - digits.size(), ' ') + digits;
}

class UartFlash : public UartFlows {};

TEST_F(UartFlash, ListFlashFilesShowsEachLineThePrinterSent) {
  boot({}, lineRate(9600));
  openFlashMenu();
  util->keyEnter();  // the flash menu opens on List Flash Files
  ASSERT_TRUE(util->waitUntil([&] { return listMenuShows(1); })) << util->dump();
  util->keyEnter();
  ASSERT_TRUE(util->waitUntil([&] {
    return util->text(13, 1, 30) == listed("B", "LBL", "DEMO", 39) && util->row(24) == kRule &&
           listMenuShows(1);
  })) << util->dump();
  EXPECT_EQ(util->text(14, 1, 30), listed("B", "LBL", "PRICE TAG", 44));
  EXPECT_EQ(util->text(15, 1, 30), listed("B", "LBL", "SHIPPING", 43));
  EXPECT_TRUE(e2e::rowReads(util->screen(), 16, ""));
  util->keyDown();
  ASSERT_TRUE(util->waitUntil([&] { return listMenuShows(2); })) << util->dump();
  util->keyEnter();
  ASSERT_TRUE(util->waitUntil([&] {
    return util->text(13, 1, 30) == listed("B", "PCX", "DOT", 130) && listMenuShows(2) &&
           e2e::rowReads(util->screen(), 14, "");
  })) << util->dump();
  EXPECT_EQ(line->received(), "\x02WL\r\x02WG\r");
  EXPECT_EQ(received(), line->received()) << "the simulator got what the line carried";
  util->keyEsc();
  ASSERT_TRUE(util->waitUntil([&] { return flashMenuShows(1); })) << util->dump();
  util->keyEsc();
  endProgram();
}

// Downloads at one baud rate: a label format in each size class up to 32,767 bytes, and
// both image kinds, one after the other.
class UartDownload : public UartFlash, public testing::WithParamInterface<int> {};

TEST_P(UartDownload, EveryByteArrivesInOrderAndTheQueueStaysWithin512) {
  const int baud = GetParam();
  GuestCase guest;
  guest.monitor = true;
  downloadEveryKind(guest, baud, lineRate(baud));
  if (HasFatalFailure()) return;
  const MonitorReport report = parseMonitor(sent["MONITOR"]);
  EXPECT_LE(report.outqMax, 512);
  EXPECT_GE(report.outqUnder(std::to_string(baud) + " 8N1"), 256) << "the line was slow enough to fill the queue";
}

INSTANTIATE_TEST_SUITE_P(Paced, UartDownload, testing::Values(9600, 19200),
                         [](const auto& info) { return "Baud" + std::to_string(info.param); });

// At 1200 baud the last 512 bytes of a file take over four seconds to leave the driver's
// queue after the program has written them: the result line must show at once, not
// when the port has closed, and the bytes still arrive whole.
TEST_F(UartFlash, TheResultOfADownloadShowsWhileTheQueueStillDrains) {
  const std::string body = labelBody(900);
  GuestCase guest;
  guest.files = {{"SLOW.LBL", body}};
  boot(guest, lineRate(1200));
  const std::string portSpec = "COM1:1200,N,8,1";
  setUp(2, 5, 2, portSpec);
  openFlashMenu();
  openDownloadMenu();
  chooseDownload(1);
  enterName("slow");
  const std::string expected = body + "\x02sASLOW\r";
  std::size_t stillInTheDriver = 0;
  ASSERT_TRUE(util->waitUntil([&] {
    if (util->row(23) != centredRow("SLOW.LBL Downloaded", 30)) return false;
    // Neither taken off the line nor waiting on the host's end of it; less the UART's
    // FIFO and shift register.
    const std::size_t beyond = expected.size() - line->receivedCount() - line->waiting();
    stillInTheDriver = beyond > 17 ? beyond - 17 : 0;
    return true;
  }, milliseconds(40000))) << util->dump();
  EXPECT_GT(stillInTheDriver, 256u) << "the result showed only once the queue had drained";
  ASSERT_TRUE(waitForTranscript("stored=\"SLOW\" bytes=900")) << transcript();
  EXPECT_EQ(line->received(), expected);
  ASSERT_TRUE(util->waitUntil([&] { return downloadMenuShows(1); })) << util->dump();
  util->keyEsc();
  ASSERT_TRUE(util->waitUntil([&] { return flashMenuShows(2); })) << util->dump();
  util->keyEsc();
  endProgram(portSpec);
}

// A printer slower than its 9600 baud line: it stops the sender with XOFF and lets it go
// with XON, again and again; its buffer never overflows and the driver's queue never
// holds more than the program allows.
TEST_F(UartFlash, XoffAndXonFromASlowPrinterPaceTheDownload) {
  GuestCase guest;
  guest.monitor = true;
  paceASlowPrinter(guest, lineRate(9600), {"--rate", "480", "--buffer", "4096", "--high-water", "1024",
                                           "--low-water", "512"});
  if (HasFatalFailure()) return;
  const MonitorReport report = parseMonitor(sent["MONITOR"]);
  EXPECT_LE(report.outqMax, 512);
  EXPECT_GE(report.outqUnder("9600 8N1"), 256) << "the line was slow enough to fill the queue";
}

// 7 data bits with parity: the driver really runs the port with CS7 and PARENB (PARODD
// for Odd) while the file goes out; QEMU's UART passes the bytes unchanged.
class UartParity : public UartFlash, public testing::WithParamInterface<ParityCase> {};

TEST_P(UartParity, SevenDataBitsWithParityAreSetOnTheDriver) {
  GuestCase guest;
  guest.monitor = true;
  sendWithSevenBits(guest, lineRate(9600), GetParam());
  if (HasFatalFailure()) return;
  const MonitorReport report = parseMonitor(sent["MONITOR"]);
  EXPECT_GE(report.outqUnder(std::string("9600 7") + GetParam().letter + "1"), 256)
      << "the bytes went out with the port set to 7 data bits and parity";
  EXPECT_LE(report.outqMax, 512);
}

INSTANTIATE_TEST_SUITE_P(SevenBits, UartParity,
                         testing::Values(ParityCase{"Even", 1, "E"}, ParityCase{"Odd", 2, "O"}),
                         [](const auto& info) { return std::string(info.param.name); });

// COM2 is a port with no UART behind it: the driver refuses it, the program says so
// and starts again with its defaults; the port listing, which opens a port the same
// way, says why.
TEST_F(UartFlash, Com2WithNoUartCannotBeOpened) {
  boot({}, lineRate(9600));
  setUp(1, 1, 2, "COM2:9600,N,8,1");
  openFlashMenu();
  util->keyEnter();
  ASSERT_TRUE(util->waitUntil([&] { return listMenuShows(1); })) << util->dump();
  util->keyEnter();
  ASSERT_TRUE(e2e::fault::waitForTrap(*util, e2e::fault::kCantOpenPort)) << util->dump();
  ASSERT_TRUE(util->waitUntil([&] { return mainMenuOn(1); })) << util->dump();
  EXPECT_EQ(line->received(), "") << "nothing went to COM1";
  const std::string ports = endProgram()["PORTS"];
  EXPECT_NE(ports.find("COM2: /dev/ttyS3 (from VOSTRA_COM2): cannot be opened: no UART behind it\n"),
            std::string::npos) << ports;
  EXPECT_NE(ports.find("COM1: /dev/ttyS1 (from VOSTRA_COM1): can be opened\n"), std::string::npos) << ports;
}

}  // namespace
}  // namespace vostra::uart
