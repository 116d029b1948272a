// Downloads on the real binaries with vostra-sim as the printer: label formats in each
// naming mode, PCX and IMG images in both orientations, sample labels, flow control from
// a slow printer, a printer that never sends XON, and the ways a download is refused.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FlashScenario.h"

namespace vostra::e2e {
namespace {

using namespace std::string_literals;

const std::string kClear = "\x02qA\r\n"s;
const std::string kEnd = "E\r\n";
const std::string kStore = "sAVOSTRA\r\n";
const std::string kBody = "\x02L\r\nD11\r\n121100000100010SHIP TO\r\n131100000500010ACME\r\n";

std::string centred(const std::string& text, int spaces) { return std::string(spaces, ' ') + text; }

// A label format body of `size` bytes: records of 40 bytes between "STX L" and the end.
std::string bodyOfSize(std::size_t size) {
  std::string body = "\x02L\r\n";
  for (int record = 0; body.size() < size; ++record) {
    std::string line = "1211000" + std::to_string(100000 + record) + "0010RECORD\r\n";
    body += line;
  }
  body.resize(size);
  return body;
}

class DownloadE2E : public FlashScenario {
 protected:
  void SetUp() override {
    FlashScenario::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    dir.write("SHIP1.LBL", kClear + kBody + kEnd + kStore);
  }

  // From the main menu: the flash menu, the download menu, item `item`, the file name.
  void download(int item, std::string_view name) {
    openFlashMenu();
    openDownloadMenu();
    chooseDownload(item);
    enterName(name);
  }
  // Waits for `result` centred on row 23 and the download menu on `item` again.
  bool waitForResult(const std::string& result, int spaces, int item) {
    const std::string row = centred(result, spaces) + std::string(80 - spaces - result.size(), ' ');
    return util->waitUntil([&] { return util->row(23) == row && downloadMenuShows(item); });
  }
  // From the download menu: the main menu again, on its first item.
  void backToMainMenu() {
    util->keyEsc();
    ASSERT_TRUE(util->waitUntil([&] { return flashMenuShows(2); })) << util->dump();
    util->keyEsc();
    ASSERT_TRUE(util->waitUntil([&] { return mainMenuOn(1); })) << util->dump();
  }
};

TEST_F(DownloadE2E, EachNamingModeStoresTheCleanedFormatUnderItsName) {
  download(1, "ship1");
  ASSERT_TRUE(waitForResult("SHIP1.LBL Downloaded", 30, 1)) << util->dump();
  ASSERT_TRUE(waitForTranscript("CMD StoreUnderFileName")) << transcript();
  EXPECT_EQ(received(), kBody + "\x02sASHIP1\r");
  EXPECT_NE(transcript().find("StoreUnderFileName name=\"SHIP1\" stored=\"SHIP1\""), std::string::npos)
      << transcript();
  backToMainMenu();

  setNamingMode(2, 1);
  std::size_t before = received().size();
  download(1, "ship1");
  ASSERT_TRUE(waitForResult("SHIP1.LBL Downloaded", 30, 1)) << util->dump();
  ASSERT_TRUE(waitForTranscript("CMD StoreNameInFile")) << transcript();
  EXPECT_EQ(received().substr(before), kBody + kEnd + kStore) << "the file's own store trailer names it";
  EXPECT_NE(transcript().find("StoreNameInFile name=\"VOSTRA\" stored=\"VOSTRA\""), std::string::npos);
  backToMainMenu();

  setNamingMode(3, 2);
  before = received().size();
  download(1, "ship1");
  ASSERT_TRUE(util->waitForTextAt(23, 10, "Enter Format ID Number 00 to 99")) << util->dump();
  util->type("7");
  util->keyEnter();
  ASSERT_TRUE(waitForResult("SHIP1.LBL To MEMID 7  Downloaded", 24, 1)) << util->dump();
  ASSERT_TRUE(waitForTranscript("CMD StoreUnderMemId")) << transcript();
  EXPECT_EQ(received().substr(before), kBody + "\x02sAMEMID 7 \r") << "one digit, not padded";
  EXPECT_NE(transcript().find("StoreUnderMemId memid=\"7\" stored=\"07\""), std::string::npos);
}

TEST_F(DownloadE2E, ImagesArriveUnchangedAfterTheirHeaderInBothOrientations) {
  const std::string pcx = sampleFile("LOGO.PCX"), img = sampleFile("LOGO.IMG");
  ASSERT_FALSE(pcx.empty() || img.empty()) << "the sample images are missing";
  for (char control : {'\x02', '\r', '\n', '\x11', '\x13'})
    ASSERT_TRUE(pcx.find(control) != std::string::npos && img.find(control) != std::string::npos)
        << "the samples hold every control byte";
  dir.write("LOGO.PCX", pcx);
  dir.write("LOGO.IMG", img);

  download(2, "logo");
  ASSERT_TRUE(waitForResult("LOGO.PCX Downloaded", 30, 2)) << util->dump();
  chooseDownload(3);
  enterName("logo");
  ASSERT_TRUE(waitForResult("LOGO.IMG Downloaded", 30, 3)) << util->dump();
  ASSERT_TRUE(waitForTranscript("ImageData type=I")) << transcript();
  EXPECT_EQ(received(), "\x02IAPLOGO\r" + pcx + "\x02IAILOGO\r" + img);
  EXPECT_NE(transcript().find("ImageData type=P name=\"LOGO\" bytes=" + std::to_string(pcx.size()) + " end=format"),
            std::string::npos)
      << transcript();
  backToMainMenu();

  invertImages();
  enableSampleLabel();
  std::size_t before = received().size();
  download(2, "logo");
  ASSERT_TRUE(util->waitUntil([&] { return util->row(24).find("Printing Sample Label") != std::string::npos; }))
      << util->dump();
  ASSERT_TRUE(waitForResult("LOGO.PCX Downloaded", 30, 2)) << util->dump();
  chooseDownload(3);
  enterName("logo");
  ASSERT_TRUE(waitForResult("LOGO.IMG Downloaded", 30, 3)) << util->dump();
  ASSERT_TRUE(util->waitUntil([&] { return printed().size() == 2; })) << transcript();
  const std::string sample = "\x02L\rD11\r1Y1100000000000LOGO\rE\r";
  EXPECT_EQ(received().substr(before), "\x02IApLOGO\r" + pcx + sample + "\x02IAiLOGO\r" + img + sample);
  EXPECT_EQ(printed(), (std::vector<std::string>{"kind=image name=\"LOGO\" found=yes",
                                                 "kind=image name=\"LOGO\" found=yes"}));
  EXPECT_NE(transcript().find("ImageData type=i name=\"LOGO\""), std::string::npos);
}

TEST_F(DownloadE2E, TheSampleLabelFollowsTheStoreCommand) {
  enableSampleLabel();
  download(1, "ship1");
  ASSERT_TRUE(util->waitUntil([&] {
    return util->row(24) == centred("Printing Sample Label", 30) + std::string(29, ' ') && downloadMenuShows(1);
  })) << util->dump();
  ASSERT_TRUE(waitForResult("SHIP1.LBL Downloaded", 30, 1)) << util->dump();
  ASSERT_TRUE(util->waitUntil([&] { return !printed().empty(); })) << transcript();
  EXPECT_EQ(received(), kBody + "\x02sASHIP1\r\x02G\r");
  EXPECT_EQ(printed(), (std::vector<std::string>{"kind=sample name=\"SHIP1\" found=yes"}));
}

TEST_F(DownloadE2E, AMissingFileAnInvalidNameAndNoImagesAreRefused) {
  download(1, "nosuch");
  ASSERT_TRUE(util->waitForText(23, "<ERROR - File Not Found>")) << util->dump();
  ASSERT_TRUE(util->waitForTextAt(23, 20, "Enter Filename")) << util->dump();
  util->keyCtrl('b');
  util->type("x");
  util->keyEnter();
  ASSERT_TRUE(util->waitForText(23, "<ERROR - Invalid File Name>")) << util->dump();
  ASSERT_TRUE(util->waitForTextAt(23, 20, "Enter Filename")) << util->dump();
  util->keyEsc();
  // Cancelling a label format download clears rows 12 to 24.
  ASSERT_TRUE(util->waitUntil([&] {
    for (int row = 12; row <= 24; ++row)
      if (util->row(row) != std::string(80, ' ')) return false;
    return downloadMenuShows(1);
  })) << util->dump();

  chooseDownload(2, false);  // there is no PCX file
  ASSERT_TRUE(util->waitForText(14, "<ERROR - No PCX Files Found>")) << util->dump();
  ASSERT_TRUE(util->waitUntil([&] { return downloadMenuShows(2); })) << util->dump();
  util->settle();
  EXPECT_EQ(received(), "") << "nothing reached the printer";
}

TEST_F(DownloadE2E, AnOversizeLabelFileReachesTheTrapWithNothingSent) {
  dir.write("BIG.LBL", bodyOfSize(32768));
  download(1, "big");
  // The program-wide trap: a blank screen for condition 5, then the restart.
  ASSERT_TRUE(util->waitUntil([&] { return static_cast<bool>(screenBlank(util->screen())); })) << util->dump();
  ASSERT_TRUE(waitForMainMenu(*util)) << util->dump();
  util->settle();
  EXPECT_EQ(received(), "");
}

TEST_F(DownloadE2E, AnOversizeImageReachesTheTrapAfterItsHeader) {
  dir.write("BIG.IMG", std::string(32768, '\0'));
  download(3, "big");
  ASSERT_TRUE(util->waitUntil([&] { return static_cast<bool>(screenBlank(util->screen())); })) << util->dump();
  ASSERT_TRUE(waitForMainMenu(*util)) << util->dump();
  ASSERT_TRUE(waitForTranscript("ImageStoreHeader")) << transcript();
  EXPECT_EQ(received(), "\x02IAIBIG\r");
}

// A printer much slower than the line: the longest label format goes out under XOFF/XON.
// Its buffer has room beyond the high-water mark for all that a pseudo-terminal (which
// has no line speed) can carry before the printer has read it and answered.
class SlowPrinterE2E : public DownloadE2E {
 protected:
  std::vector<std::string> simulatorOptions() const override {
    return {"--rate", "20000", "--buffer", "32768", "--high-water", "4096", "--low-water", "1024"};
  }
};

// True once each of `texts` has stood in rows 22 to 24 in some picture seen while
// `util` waits; the flow control messages scroll there.
bool sawInMessageRows(UtilProcess& util, std::vector<std::string> texts) {
  return util.waitUntil([&] {
    for (int row = 22; row <= 24; ++row)
      std::erase_if(texts, [&](const std::string& text) { return util.row(row).find(text) != std::string::npos; });
    return texts.empty();
  });
}

TEST_F(SlowPrinterE2E, FlowControlStopsAndRestartsWithNoByteLostOrDoubled) {
  const std::string body = bodyOfSize(32767);
  dir.write("LONG.LBL", body);
  download(1, "long");
  ASSERT_TRUE(sawInMessageRows(*util, {std::string(23, ' ') + "Downloading Label Format: LONG.LBL",
                                        std::string(30, ' ') + "TRANSMISSION STOPPED",
                                        std::string(29, ' ') + "TRANSMISSION RESTARTED"}))
      << util->dump();
  ASSERT_TRUE(waitForResult("LONG.LBL Downloaded", 30, 1)) << util->dump();
  ASSERT_TRUE(waitForTranscript("CMD StoreUnderFileName")) << transcript();
  EXPECT_EQ(received(), body + "\x02sALONG\r");
  EXPECT_TRUE(transcriptLines(transcript(), "LOST").empty()) << "the printer lost nothing";
  EXPECT_FALSE(transcriptLines(transcript(), "FLOW").empty());
}

// A printer that stops the line once and never lets it go again.
class StuckPrinterE2E : public DownloadE2E {
 protected:
  std::vector<std::string> simulatorOptions() const override {
    return {"--never-xon", "--buffer", "256", "--rate", "2000"};
  }
};

TEST_F(StuckPrinterE2E, EscAbandonsTheTransferAndLaterOverflowsShowBufferOverflow) {
  // Longer than what the pseudo-terminal holds: the utility cannot be done before the
  // printer has read the line, seen its buffer fill and sent XOFF.
  const std::string body = bodyOfSize(32767);
  dir.write("LONG.LBL", body);
  download(1, "long");
  ASSERT_TRUE(util->waitForText(23, "TRANSMISSION STOPPED")) << util->dump();
  util->keyEsc();
  // The messages stay in rows 22 to 24 under the download menu.
  ASSERT_TRUE(util->waitUntil([&] {
    return downloadMenuShows(1) && util->row(22).find("TRANSMISSION STOPPED") != std::string::npos &&
           util->row(23).find("TRANSMISSION ABORTED") != std::string::npos;
  })) << util->dump();
  util->settle();
  const std::string sent = received();
  EXPECT_LT(sent.size(), body.size()) << "the transfer ended at the XOFF";
  EXPECT_EQ(sent, body.substr(0, sent.size())) << "and sent nothing more: no store command";
  EXPECT_TRUE(util->row(23).find("Downloaded") == std::string::npos) << "no result line";

  // XOFF stays in force: the printer now only reports its overflows, and loses bytes.
  dir.write("MORE.LBL", bodyOfSize(32767));
  chooseDownload(1);
  enterName("more");
  ASSERT_TRUE(sawInMessageRows(*util, {"Buffer Overflow"})) << util->dump();
  ASSERT_TRUE(waitForResult("MORE.LBL Downloaded", 30, 1)) << util->dump();
  EXPECT_FALSE(transcriptLines(transcript(), "LOST").empty());
}

}  // namespace
}  // namespace vostra::e2e
