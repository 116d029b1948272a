/*
 * Sends PCX and IMG files from the scratch directory to the printer end and checks the header, the
 * raw image bytes and the rows shown afterwards. Some tests go through the download menu, which
 * closes the printer channel, and others call downloadImage directly to see the state it leaves
 * behind. The header goes out before the size is checked, so an image that is too large still
 * leaves its header on the line. Cancelled names and empty selections must send nothing.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "flash/FlashFlowTest.h"
#include "flash/ImageDownload.h"
#include "platform/base/ErrorCondition.h"
#include "support/RaisedCondition.h"

namespace vostra {
namespace {

using namespace std::string_literals;
using testing::kDown;
using testing::kEnter;

using ImageDownloadTest = testing::FlashFlowTest;

std::string blankRow() { return std::string(80, ' '); }
// spaces is the left margin and the rest is filled to 80: a 19-character result after 30 spaces
// gets 31 behind it. Margin and text must fit in 80 together, since the subtraction is unsigned.
std::string centredRow(const std::string& text, int spaces) {
  std::string row = std::string(static_cast<std::size_t>(spaces), ' ') + text;
  return row + std::string(80 - row.size(), ' ');
}

// Every byte value, the control characters of the line among them.
std::string everyByte() {
  std::string bytes;
  for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
  // 256 values and five repeats make 261 bytes. A terminal line can translate CR and LF or take
  // 0x11 and 0x13 as flow control, so any such processing would show up in the comparison.
  return bytes + "\x02\r\n\x11\x13"s;
}

// Follows the image bytes when the sample label choice is 2, and carries the image name.
const std::string kSample = "\x02L\rD11\r1Y1100000000000LOGO\rE\r";

struct ImageCase {
  const char* what;
  std::vector<KeyText> menuKeys;
  bool inverted;
  int sampleLabelChoice;
  std::string sent;
  std::string result;
};

// One Down selects PCX and two select IMG. The letter after "IA" comes from the settings, with
// lower case for an inverted image, and the name typed as "logo" is sent in upper case.
const ImageCase kImageCases[] = {
    {"PCX, normal", {kDown, kEnter}, false, 1, "\x02IAPLOGO\r" + everyByte(), "LOGO.PCX Downloaded"},
    {"PCX, inverted", {kDown, kEnter}, true, 1, "\x02IApLOGO\r" + everyByte(), "LOGO.PCX Downloaded"},
    {"IMG, normal", {kDown, kDown, kEnter}, false, 1, "\x02IAILOGO\r" + everyByte(), "LOGO.IMG Downloaded"},
    {"IMG, inverted, with a sample label", {kDown, kDown, kEnter}, true, 2,
     "\x02IAiLOGO\r" + everyByte() + kSample, "LOGO.IMG Downloaded"},
};

TEST_F(ImageDownloadTest, TheHeaderNamesTheImageAndTheBytesGoUnchanged) {
  writeFile("LOGO.PCX", everyByte());
  writeFile("LOGO.IMG", everyByte());
  for (const ImageCase& c : kImageCases) {
    testing::PtyPair line;
    settings = Settings{};
    settings.pcxTypeLetter = c.inverted ? "p" : "P";
    settings.imgTypeLetter = c.inverted ? "i" : "I";
    settings.sampleLabelChoice = c.sampleLabelChoice;
    FlashProgramming fresh(session());  // the download menu on its first item
    std::vector<std::string> rows;
    bool channelOpenAfter = false;
    typeNow(c.menuKeys);
    typeNow(typed("logo"));
    atMenu({"\x1b"});
    // Samples once, after the whole expected stream has arrived. Rows 12 to 24 give 13 entries, so
    // row r is at index r - 12.
    watch = [&] {
      if (!rows.empty() || !line.hasReceived(c.sent)) return;
      for (int row = 12; row <= 24; ++row) rows.push_back(rowText(row));
      channelOpenAfter = channel.isOpen();
    };
    fresh.runDownloadMenu();
    EXPECT_EQ(line.received(), c.sent) << c.what;
    ASSERT_EQ(rows.size(), 13u) << c.what;
    EXPECT_EQ(rows[23 - 12], centredRow(c.result, 30)) << c.what;
    EXPECT_EQ(rows[24 - 12], c.sampleLabelChoice == 2 ? centredRow("Printing Sample Label", 30) : blankRow())
        << c.what;
    EXPECT_FALSE(channelOpenAfter) << c.what << ": the download menu closes the channel";
  }
}

// Called without the menu, the download leaves closing the channel to its caller.
TEST_F(ImageDownloadTest, WithoutASampleLabelTheChannelStaysOpenForTheMenu) {
  writeFile("EMPTY.PCX", "");
  terminal.typeText("empty\r");
  downloadImage(session(), ".PCX", "P");
  EXPECT_EQ(printer.received(), "\x02IAPEMPTY\r") << "an empty image sends its header only";
  EXPECT_EQ(rowText(23), centredRow("EMPTY.PCX Downloaded", 30));
  EXPECT_TRUE(channel.isOpen());
}

TEST_F(ImageDownloadTest, CancellingTheNameKeepsTheFileListUnderTheMenu) {
  writeFile("LOGO.PCX", "data");
  std::vector<std::string> rows;
  // All keys are typed ahead, with the Esc meant for the name entry, so no wait comes before the
  // menu is back.
  typeNow({kDown, kEnter, "\x1b"});
  atMenu({"\x1b"});
  watch = [&] {
    if (rows.empty())  // the first wait: the download menu, shown again
      for (int row = 12; row <= 24; ++row) rows.push_back(rowText(row));
  };
  runDownloadMenu();
  EXPECT_EQ(printer.received(), "");
  ASSERT_EQ(rows.size(), 13u);
  const std::string rule(80, '\xC4');
  EXPECT_EQ(rows[0], rule);
  EXPECT_NE(rows[2].find("LOGO"), std::string::npos) << rows[2];
  // The list keeps both its rules, on rows 12 and 21, while the three rows of the name entry are
  // blanked.
  EXPECT_EQ(rows[21 - 12], rule);
  for (int row = 22; row <= 24; ++row) EXPECT_EQ(rows[row - 12], blankRow()) << row;
}

TEST_F(ImageDownloadTest, ADirectoryWithoutImagesSaysSoAndSendsNothing) {
  // A file of another type must not count as an image.
  writeFile("SHIP1.LBL", "label");
  std::string message;
  typeNow({kDown, kDown, kEnter});
  atMenu({"\x1b"});
  watch = [&] {
    if (message.empty()) message = rowText(14);  // at the menu, shown again
  };
  runDownloadMenu();
  EXPECT_EQ(printer.received(), "");
  EXPECT_NE(message.find("<ERROR - No IMG Files Found>"), std::string::npos) << message;
}

TEST_F(ImageDownloadTest, AnOversizeImageRaisesCondition5AfterItsHeader) {
  // The content is irrelevant; 32768 bytes is enough to raise the condition.
  writeFile("BIG.IMG", std::string(32768, '\0'));
  terminal.typeText("big\r");
  EXPECT_EQ(conditionRaisedBy([&] { downloadImage(session(), ".IMG", "I"); }), 5);
  EXPECT_EQ(printer.received(), "\x02IAIBIG\r");
}

// An 8 GiB image is not its low 32 bits (0 bytes: the header alone and "Downloaded").
TEST_F(ImageDownloadTest, AnImageOfFourGibibytesOrMoreRaisesCondition5AfterItsHeader) {
  constexpr std::uint64_t kFourGiB = std::uint64_t{1} << 32;
  // The low 32 bits of these sizes are 64 and 0, so a truncated length would look like a small or
  // an empty image.
  for (std::uint64_t size : {kFourGiB + 64, 2 * kFourGiB}) {
    SCOPED_TRACE(size);
    writeFile("HUGE.IMG", "");
    std::filesystem::resize_file("HUGE.IMG", size);  // sparse: no disk is used
    terminal.typeText("huge\r");
    EXPECT_EQ(conditionRaisedBy([&] { downloadImage(session(), ".IMG", "I"); }), 5);
    EXPECT_FALSE(hostFile.isOpen());
    EXPECT_EQ(printer.receiveAvailable(), "\x02IAIHUGE\r") << "the header only";
    // Both sizes share one printer end, so the channel is closed here to let the next download
    // open it afresh.
    channel.closeChannel();
  }
}

TEST_F(ImageDownloadTest, LeavingTheDownloadMenuBlanksItsBoxAndTheRowsBelow) {
  writeFile("LOGO.PCX", "data");
  // Leaves after a cancelled image name, which had left the file list on the screen.
  typeNow({kDown, kEnter, "\x1b"});
  atMenu({"\x1b"});
  runDownloadMenu();
  // 44 is the width of columns 37 to 80.
  for (int row = 5; row <= 24; ++row) EXPECT_EQ(rowText(row, 37, 80), std::string(44, ' ')) << row;
}

}  // namespace
}  // namespace vostra
