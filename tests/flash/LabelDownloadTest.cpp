/*
 * Checks how a label file is cleaned and how the result is sent, stored and reported.
 * cleanLabelFile is tested on plain strings; the other tests run downloadLabelFormat with typed
 * keys and compare the printer end and the screen. The file is read whole and any format ID is
 * entered before the channel opens, so a failure or an Esc up to that point sends nothing. Then
 * come the cleaned data, the store command if the naming mode has one, and the sample label
 * command if chosen.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "flash/Download.h"
#include "flash/FlashFlowTest.h"
#include "flash/LabelDownload.h"
#include "platform/base/ErrorCondition.h"
#include "support/RaisedCondition.h"

namespace vostra {
namespace {

using namespace std::string_literals;

using CleanLabelFileTest = ::testing::Test;

struct CleanCase {
  const char* what;
  std::string file;
  int namingMode;
  std::string sent;
};

// CR and LF belong to each sequence, so a match that lacks the LF does not count.
const std::string kClear = "\x02qA\r\n"s;
const std::string kStore = "sAVOSTRA\r\n"s;
const std::string kEnd = "E\r\n"s;
const std::string kBody = "\x02L\r\nD11\r\n1911A0800100010HELLO\r\n"s;

// The clear line is taken from the front, then the store trailer from the back except in mode 2,
// then the end trailer from the back. The order matters: "E\r\n" stands before the store trailer
// and becomes the last sequence once that is gone. In mode 2 the store trailer stays and shields
// it, as does a store sequence with another name.
const CleanCase kCleanCases[] = {
    {"all three removed in mode 1", kClear + kBody + kEnd + kStore, 1, kBody},
    {"all three removed in mode 3", kClear + kBody + kEnd + kStore, 3, kBody},
    {"mode 2 keeps the store trailer and so the end before it", kClear + kBody + kEnd + kStore, 2,
     kBody + kEnd + kStore},
    {"mode 2 removes a final end trailer", kBody + kEnd, 2, kBody},
    {"a store sequence with another name stays, and the end before it",
     kBody + kEnd + "sASHIP1\r\n", 1, kBody + kEnd + "sASHIP1\r\n"},
    {"a store trailer inside the file stays", kBody + kStore + "X", 1, kBody + kStore + "X"},
    {"only the clear line", kClear, 1, ""},
    {"only the clear line, mode 2", kClear, 2, ""},
    {"an empty file", "", 1, ""},
    {"a clear line without LF stays", "\x02qA\rREST"s + kEnd, 3, "\x02qA\rREST"s},
    {"a clear line later in the file stays", kBody + kClear, 1, kBody + kClear},
    {"the end trailer only as a whole sequence", kBody + "E\r", 1, kBody + "E\r"},
    {"the store trailer only as a whole sequence", kBody + "sAVOSTRA\r", 1, kBody + "sAVOSTRA\r"},
    {"a file shorter than the clear line", "\x02qA"s, 1, "\x02qA"s},
    {"just the end trailer", kEnd, 1, ""},
    {"the clear line followed by the end trailer leaves nothing", "\x02qA\r\nE\r\n"s, 1, ""},
};

TEST_F(CleanLabelFileTest, RemovesTheThreeSequencesInOrderAndOnlyWhole) {
  for (const CleanCase& c : kCleanCases)
    EXPECT_EQ(cleanLabelFile(c.file, c.namingMode), c.sent) << c.what;
}

using LabelDownloadTest = testing::FlashFlowTest;

std::string blankRow() { return std::string(80, ' '); }
// The margin is passed in and the right side filled to 80, so margin and text together must not
// exceed 80 characters.
std::string centredRow(const std::string& text, int spaces) {
  std::string row = std::string(static_cast<std::size_t>(spaces), ' ') + text;
  return row + std::string(80 - row.size(), ' ');
}

struct DownloadCase {
  const char* what;
  int namingMode;
  int sampleLabelChoice;
  std::string memIdKeys;  // typed at "Enter Format ID Number 00 to 99"
  std::string sent;       // after the cleaned data
  std::string result;     // row 23
  int resultSpaces;
};

// A single digit is padded on the right to two characters, so "5" gives "MEMID 5 " in the command
// and two spaces before "Downloaded" on the screen. That text has 32 characters, hence the margin
// of 24.
const DownloadCase kDownloadCases[] = {
    {"mode 1 stores under the file name", 1, 1, "", "\x02sASHIP1\r", "SHIP1.LBL Downloaded", 30},
    {"mode 3 with one digit", 3, 1, "5\r", "\x02sAMEMID 5 \r", "SHIP1.LBL To MEMID 5  Downloaded", 24},
    {"mode 3 with two digits ends the entry by itself", 3, 1, "07", "\x02sAMEMID 07 \r",
     "SHIP1.LBL To MEMID 07  Downloaded", 24},
    {"mode 2 keeps the file's own store trailer and sends no store command", 2, 1, "",
     kEnd + kStore, "SHIP1.LBL Downloaded", 30},
    {"the sample label follows the store command", 1, 2, "", "\x02sASHIP1\r\x02G\r",
     "SHIP1.LBL Downloaded", 30},
};

TEST_F(LabelDownloadTest, EachNamingModeSendsTheCleanedDataAndItsStoreCommand) {
  for (const DownloadCase& c : kDownloadCases) {
    testing::PtyPair line;
    settings = Settings{};
    settings.namingMode = c.namingMode;
    settings.sampleLabelChoice = c.sampleLabelChoice;
    // Modes 1 and 3 reduce this file to kBody. Mode 2 drops just the clear line, so its expected
    // bytes go on with the end and store trailers.
    writeFile("SHIP1.LBL", kClear + kBody + kEnd + kStore);
    // The ID keys are typed together with the name, so they must survive the change from one entry
    // to the next.
    terminal.typeText("ship1\r" + c.memIdKeys);
    downloadLabelFormat(session());
    EXPECT_EQ(line.received(), kBody + c.sent) << c.what;
    // The file list and the entry rows have to be cleared before the result is shown.
    for (int row = 12; row <= 22; ++row) EXPECT_EQ(rowText(row), blankRow()) << c.what << " row " << row;
    EXPECT_EQ(rowText(23), centredRow(c.result, c.resultSpaces)) << c.what;
    EXPECT_EQ(rowText(24), c.sampleLabelChoice == 2 ? centredRow("Printing Sample Label", 30) : blankRow())
        << c.what;
    EXPECT_FALSE(channel.isOpen()) << c.what;
    EXPECT_FALSE(hostFile.isOpen()) << c.what;
  }
}

// Closing the line waits for the transmitter to send what is queued (seconds on a slow
// line): the result line is on the operator's screen before that wait, not after it.
TEST_F(LabelDownloadTest, TheResultLineIsPaintedBeforeClosingWaitsForTheLine) {
  writeFile("SHIP1.LBL", kClear + kBody + kEnd + kStore);
  std::string shownWithTheLineOpen;  // row 23 at the last paint before the line closed
  terminal.onPresent = [&](const Screen& screen) {
    // Paints after the closing are ignored, and each earlier one replaces the text, so the last
    // paint with the line open is what remains.
    if (!channel.isOpen()) return;
    shownWithTheLineOpen.clear();
    for (int column = 1; column <= 80; ++column) shownWithTheLineOpen += static_cast<char>(screen.at(23, column).ch);
  };
  terminal.typeText("ship1\r");
  downloadLabelFormat(session());
  EXPECT_EQ(shownWithTheLineOpen, centredRow("SHIP1.LBL Downloaded", 30));
  EXPECT_FALSE(channel.isOpen());
}

// Both files are empty after cleaning. No data goes out, but the store and sample commands still
// do, under the name that was typed.
TEST_F(LabelDownloadTest, AFileOfOnlyTheClearLineSendsOnlyTheStoreCommand) {
  writeFile("EMPTY.LBL", kClear);
  writeFile("NOTHING.LBL", "");
  settings.sampleLabelChoice = 2;
  for (std::string name : {"EMPTY", "NOTHING"}) {
    testing::PtyPair line;
    terminal.typeText(name + "\r");
    downloadLabelFormat(session());
    EXPECT_EQ(line.received(), "\x02sA" + name + "\r\x02G\r") << name;
    EXPECT_EQ(rowText(23).find(name + ".LBL Downloaded") != std::string::npos, true) << rowText(23);
  }
}

TEST_F(LabelDownloadTest, EscAtTheMemIdEntryClearsTheRowsAndSendsNothing) {
  settings.namingMode = 3;
  writeFile("SHIP1.LBL", kBody);
  std::string prompt;
  watch = [&] {
    // The first call with no keys left comes after the name has been read, which is when the ID
    // prompt is up. Columns 10 to 40 hold its 31 characters.
    if (prompt.empty() && !terminal.keysLeft()) prompt = rowText(23, 10, 40);
  };
  // The condition is always true, so Esc is typed at the first wait, which is the ID entry.
  when([] { return true; }, {"\x1b"});
  terminal.typeText("ship1\r");
  downloadLabelFormat(session());
  EXPECT_EQ(prompt, "Enter Format ID Number 00 to 99");
  EXPECT_EQ(printer.received(), "");
  EXPECT_FALSE(channel.isOpen());
  for (int row = 12; row <= 24; ++row) EXPECT_EQ(rowText(row), blankRow()) << row;
}

// Cancelling the name here also removes the file list, unlike the image download, which leaves it
// under the menu.
TEST_F(LabelDownloadTest, EscAtTheFileNameClearsRows12To24) {
  writeFile("SHIP1.LBL", kBody);
  terminal.type("\x1b");
  downloadLabelFormat(session());
  EXPECT_EQ(printer.received(), "");
  for (int row = 12; row <= 24; ++row) EXPECT_EQ(rowText(row), blankRow()) << row;
}

TEST_F(LabelDownloadTest, ADirectoryWithoutLabelFilesSendsNothingAndKeepsTheMessage) {
  writeFile("LOGO.PCX", "x");
  downloadLabelFormat(session());
  EXPECT_EQ(printer.received(), "");
  // The message stays on row 14 when the function returns, since no name entry follows to clear
  // it.
  EXPECT_NE(rowText(14).find("<ERROR - No LBL Files Found>"), std::string::npos) << rowText(14);
}

TEST_F(LabelDownloadTest, AFileLongerThanTheLongestTextRaisesCondition5BeforeAnythingIsSent) {
  // One byte more than the 32767 that can be read.
  writeFile("BIG.LBL", std::string(32768, 'x'));
  terminal.typeText("big\r");
  EXPECT_EQ(conditionRaisedBy([&] { downloadLabelFormat(session()); }), 5);
  EXPECT_FALSE(channel.isOpen()) << "the printer channel is opened only after the read";
  EXPECT_EQ(printer.received(), "");
}

// A length beyond 32 bits must not pass for its low bits: 4 GiB + 64 bytes is not 64.
TEST_F(LabelDownloadTest, AFileOfFourGibibytesOrMoreRaisesCondition5BeforeAnythingIsSent) {
  constexpr std::uint64_t kFourGiB = std::uint64_t{1} << 32;
  // Their low 32 bits are 64 and 0, lengths that would pass the limit if the size were cut down.
  for (std::uint64_t size : {kFourGiB + 64, 2 * kFourGiB}) {
    SCOPED_TRACE(size);
    writeFile("HUGE.LBL", "");
    std::filesystem::resize_file("HUGE.LBL", size);  // sparse: no disk is used
    terminal.typeText("huge\r");
    EXPECT_EQ(conditionRaisedBy([&] { downloadLabelFormat(session()); }), 5);
    EXPECT_FALSE(channel.isOpen());
    // The host file must be closed on the failure path as well, or the next size could not be
    // opened.
    EXPECT_FALSE(hostFile.isOpen());
    EXPECT_EQ(printer.received(), "");
  }
}

TEST_F(LabelDownloadTest, AFileOfExactlyTheLongestTextIsReadWhole) {
  // Exactly at the limit. The distinct first and last bytes reveal a lost end, and 0xFF also shows
  // that the high byte arrives unchanged.
  std::string bytes(32767, 'x');
  bytes[0] = '\x02';
  bytes.back() = '\xFF';
  writeFile("FULL.LBL", bytes);
  EXPECT_EQ(readWholeHostFile(hostFile, "FULL.LBL"), bytes);
  EXPECT_FALSE(hostFile.isOpen());
  // One more byte, 32768 in all, crosses the limit; the file must then be closed although the read
  // throws.
  writeFile("FULL.LBL", bytes + "y");
  EXPECT_THROW(readWholeHostFile(hostFile, "FULL.LBL"), ErrorCondition);
  EXPECT_FALSE(hostFile.isOpen());
}

}  // namespace
}  // namespace vostra
