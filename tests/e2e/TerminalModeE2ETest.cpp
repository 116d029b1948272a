// Terminal mode in the real program: keys to the printer byte for byte, received bytes
// in the panel, the capture in LOG.DAT after a session, after SIGTERM, and on a file
// that cannot be written.

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "FirstScreen.h"
#include "Harness.h"
#include "support/LogText.h"

namespace vostra::e2e {
namespace {

constexpr int kTerminalItem = 2;
const std::string kNotice = "Logging Data to File (LOG.DAT)";

std::string spaces(std::size_t count) { return std::string(count, ' '); }


// LOG.DAT's header and rule, and its stop lines, with "hh:mm:ss" for the times.
std::string opening() {
  return spaces(9) + "ASCII HEX VALUE" + spaces(6) + "Start Time: hh:mm:ss" + spaces(8) + "ACSII CHARACTER\r\n" +
         std::string(76, '\xC4') + "\r\n";
}
std::string closing() { return spaces(30) + "Stop Time: hh:mm:ss\r\n\r\n"; }

// Replaces every start and stop time with "hh:mm:ss" after checking that it is a time
// of day; the times found are appended to `times`.
std::string maskTimes(std::string log, std::vector<std::string>& times) {
  // The times in the order the file holds them, start and stop lines alike, so that the
  // caller can check they never go backwards.
  static const std::regex time("(Start|Stop) Time: ([0-2][0-9]:[0-5][0-9]:[0-5][0-9])");
  std::string masked;
  auto from = log.cbegin();
  for (std::smatch match; std::regex_search(from, log.cend(), match, time); from = match.suffix().first) {
    times.push_back(match[2].str());
    masked.append(from, match[2].first).append("hh:mm:ss");
  }
  masked.append(from, log.cend());
  return masked;
}

class TerminalModeE2E : public testing::Test {
 protected:
  TerminalModeE2E() : util(options()) { util.alsoDrain(printer); }

  UtilProcess::Options options() {
    UtilProcess::Options o;
    o.environment.push_back(printer.environment());
    o.workingDirectory = directory.path().string();
    return o;
  }

  // From the main menu into terminal mode, its screen complete.
  void enterTerminalMode() {
    ASSERT_TRUE(waitForMainMenu(util)) << util.dump();
    util.keyDown();
    util.keyEnter();
    ASSERT_TRUE(util.waitForText(22, utf8FromCp437("\xC8\xCD"))) << util.dump();
    ASSERT_TRUE(util.waitForText(2, "<Alt><1> = Transmit <Esc> Character")) << util.dump();
  }
  void loggingOn() {
    util.keyAlt('l');
    ASSERT_TRUE(util.waitForTextAt(23, 26, kNotice)) << util.dump();
  }
  void loggingOff() {
    util.keyAlt('l');
    ASSERT_TRUE(util.waitUntil([&] { return util.row(23) == spaces(80); })) << util.dump();
  }
  // Sends `bytes` and waits until the digits of the last of them stand in the panel at
  // place `place` of row `row`: by then terminal mode has logged it.
  void receive(std::string_view bytes, int row, int place) {
    printer.send(bytes);
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(bytes.back()));
    ASSERT_TRUE(util.waitForTextAt(row, 4 + 3 * place, std::string(hex) + (place == 17 ? "" : " ")))
        << util.dump();
  }
  void leaveTerminalMode() {
    util.keyEsc();
    ASSERT_TRUE(waitForMainMenu(util, kTerminalItem)) << util.dump();
  }

  ScratchDirectory directory;
  PrinterPty printer;
  UtilProcess util;
};

TEST_F(TerminalModeE2E, TypedKeysReachThePrinterByteForByte) {
  enterTerminalMode();
  util.type("a");
  util.keyCtrl('a');
  util.keyEnter();
  util.keyAlt('1');
  util.keyUp();
  util.keyFunction(1);
  util.type("z");
  ASSERT_TRUE(printer.waitForBytes("z")) << util.dump();
  EXPECT_EQ(printer.received(), "a\x01\r\x1bz");
  ASSERT_TRUE(util.waitForTextAt(5, 1, utf8FromCp437("\xBA a^A^M^[z ")));
  leaveTerminalMode();
}

TEST_F(TerminalModeE2E, ReceivedBytesShowInThePanel) {
  enterTerminalMode();
  printer.send("A\r\x7F\xC8");
  const std::string row9 = utf8FromCp437("\xBA  41 0D 7F C8" + spaces(44) + "\xB3 A" + spaces(18) + "\xBA");
  EXPECT_TRUE(util.waitUntil([&] { return util.row(9) == row9; })) << util.dump();
  printer.send(std::string(14, '.') + "S");  // the 18th byte ends row 9, the 19th starts row 10
  EXPECT_TRUE(util.waitUntil([&] { return util.text(9, 55, 56) == "2E" && util.text(9, 78, 78) == "."; }))
      << util.dump();
  EXPECT_TRUE(util.waitUntil([&] { return util.text(10, 4, 5) == "53" && util.text(10, 61, 61) == "S"; }))
      << util.dump();
  leaveTerminalMode();
  EXPECT_TRUE(util.waitUntil([&] { return util.row(22) == spaces(80); })) << util.dump();
}

TEST_F(TerminalModeE2E, LogFileHoldsTheSessionExactly) {
  directory.write("LOG.DAT", "EARLIER\r\n");
  enterTerminalMode();
  loggingOn();
  receive("ABCDEFGHIJKLMNOPQRST", 10, 1);
  loggingOff();
  loggingOn();
  receive("\r\n\x1b\xC8", 10, 5);
  leaveTerminalMode();

  std::vector<std::string> times;
  const std::string log = maskTimes(directory.read("LOG.DAT"), times);
  EXPECT_EQ(log, "EARLIER\r\n" + opening() + logEntries("ABCDEFGHIJKLMNOPQR") + spaces(3) + "ABCDEFGHIJKLMNOPQR\r\n" +
                     logEntries("ST") + spaces(51) + "ST\r\n" + closing() + opening() + spaces(6) +
                     logEntries("\r\n\x1b\xC8") + spaces(39) + spaces(2) + spaces(4) + "\r\n" + closing());
  ASSERT_EQ(times.size(), 4u);
  for (std::size_t i = 1; i < times.size(); ++i) EXPECT_LE(times[i - 1], times[i]);
}

TEST_F(TerminalModeE2E, SigtermWhileLoggingKeepsTheLogWhole) {
  enterTerminalMode();
  loggingOn();
  receive("ABC", 9, 2);
  util.signal(SIGTERM);
  auto status = util.waitExit();
  ASSERT_TRUE(status) << util.dump();
  EXPECT_EQ(*status, ExitStatus::exitedWith(128 + SIGTERM));

  std::vector<std::string> times;
  EXPECT_EQ(maskTimes(directory.read("LOG.DAT"), times),
            opening() + logEntries("ABC") + spaces(48) + "ABC\r\n" + closing());
  EXPECT_EQ(times.size(), 2u);
}

TEST_F(TerminalModeE2E, UnwritableLogFileRestartsTheProgram) {
  ASSERT_EQ(::symlink("/dev/full", directory.file("LOG.DAT").c_str()), 0);
  enterTerminalMode();
  loggingOn();
  receive("ABC", 9, 2);
  util.keyAlt('l');  // closing the file writes what is buffered: the disk is full
  ASSERT_TRUE(util.waitUntil([&] { return static_cast<bool>(screenBlank(util.screen())); })) << util.dump();
  ASSERT_TRUE(waitForMainMenu(util, 1)) << util.dump();
  ASSERT_TRUE(util.running());

  // The restarted program works: terminal mode again, then out through the exit prompt.
  util.keyDown();
  util.keyEnter();
  ASSERT_TRUE(util.waitForText(2, "<Alt><1> = Transmit <Esc> Character")) << util.dump();
  util.keyEsc();
  ASSERT_TRUE(waitForMainMenu(util, kTerminalItem)) << util.dump();
  util.keyEsc();
  ASSERT_TRUE(util.waitForText(7, "EXIT PROGRAM")) << util.dump();
  util.keyEnter();
  auto status = util.waitExit();
  ASSERT_TRUE(status) << util.dump();
  EXPECT_EQ(*status, ExitStatus::exitedWith(0));
}

}  // namespace
}  // namespace vostra::e2e
