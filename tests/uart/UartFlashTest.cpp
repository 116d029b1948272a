// Flash programming on the real line: a listing and downloads of every kind, up to the
// largest file allowed, byte for byte at the printer and on the screen, at 9600 and
// 19200 baud with the line paced, while the driver's queue never holds more than 512.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "UartScenario.h"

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

std::string centredRow(const std::string& text, int spaces) {
  return std::string(static_cast<std::size_t>(spaces), ' ') + text +
         std::string(80 - static_cast<std::size_t>(spaces) - text.size(), ' ');
}

class UartFlash : public UartScenario {
 protected:
  // From the download menu: item `item`, the name, and the result line with the menu
  // back on `item`, within `timeout`.
  void download(int item, std::string_view name, const std::string& result, milliseconds timeout) {
    chooseDownload(item);
    enterName(name);
    const std::string row = centredRow(result, static_cast<int>(40 - (result.size() + 1) / 2));
    ASSERT_TRUE(util->waitUntil([&] { return util->row(23) == row && downloadMenuShows(item); }, timeout))
        << util->dump();
  }
};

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
  const std::string ship = "\x02qA\r\n" + labelBody(93) + "E\r\n" + "sAVOSTRA\r\n";
  const std::string big = labelBody(32767);
  const std::string pcx = e2e::sampleFile("LOGO.PCX"), img = e2e::sampleFile("LOGO.IMG");
  ASSERT_FALSE(pcx.empty() || img.empty()) << "the sample images are missing";
  GuestCase guest;
  guest.files = {{"SHIP1.LBL", ship}, {"BIG.LBL", big}, {"LOGO.PCX", pcx}, {"LOGO.IMG", img}};
  guest.monitor = true;
  boot(guest, lineRate(baud));
  const std::string portSpec = "COM1:" + std::to_string(baud) + ",N,8,1";
  if (baud != 9600) setUp(2, 5, 6, portSpec);

  // The whole file at the line's pace, and some time to spare.
  const auto lineTime = [&](std::size_t bytes) { return milliseconds(20000 + bytes * 10000 / baud); };
  openFlashMenu();
  openDownloadMenu();
  download(1, "ship1", "SHIP1.LBL Downloaded", lineTime(ship.size()));
  download(2, "logo", "LOGO.PCX Downloaded", lineTime(pcx.size()));
  download(3, "logo", "LOGO.IMG Downloaded", lineTime(img.size()));
  download(1, "big", "BIG.LBL Downloaded", lineTime(big.size()));

  const std::string expected = labelBody(93) + "\x02sASHIP1\r" + "\x02IAPLOGO\r" + pcx + "\x02IAILOGO\r" + img +
                               big + "\x02sABIG\r";
  ASSERT_TRUE(util->waitUntil([&] { return line->receivedCount() >= expected.size(); }, lineTime(4096)));
  const std::string wire = line->received();
  EXPECT_TRUE(wire == expected) << "the wire (" << wire.size() << " bytes) differs from byte "
                                << std::mismatch(expected.begin(), expected.end(), wire.begin(), wire.end()).first -
                                       expected.begin();
  ASSERT_TRUE(waitForTranscript("stored=\"BIG\" bytes=32767")) << transcript();
  EXPECT_EQ(received(), expected) << "the simulator got what the line carried";

  util->keyEsc();
  ASSERT_TRUE(util->waitUntil([&] { return flashMenuShows(2); })) << util->dump();
  util->keyEsc();
  ASSERT_TRUE(util->waitUntil([&] { return mainMenuOn(1); })) << util->dump();
  const MonitorReport report = parseMonitor(endProgram(portSpec)["MONITOR"]);
  EXPECT_LE(report.outqMax, 512);
  EXPECT_GE(report.outqUnder(std::to_string(baud) + " 8N1"), 256) << "the line was slow enough to fill the queue";
}

INSTANTIATE_TEST_SUITE_P(Paced, UartDownload, testing::Values(9600, 19200),
                         [](const auto& info) { return "Baud" + std::to_string(info.param); });

}  // namespace
}  // namespace vostra::uart
