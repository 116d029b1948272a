/*
 * Checks LOG.DAT byte for byte after a terminal session has logged received data. Keys, bytes and
 * clock settings are given as steps before run(), which plays them, so a snapshot() reference
 * taken earlier is read only afterwards. The expected text is pieced together from opening(), data
 * rows and closing(). A data row is three columns per byte, a gap up to column 57, then the
 * characters.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "TerminalSessionFixture.h"
#include "platform/base/ErrorCondition.h"
#include "platform/base/Signals.h"
#include "support/LogText.h"

namespace vostra {
namespace {

// Start and stop differ so that each time in the file shows when it was taken.
constexpr LocalTime kStart{10, 11, 12, 0};
constexpr LocalTime kStop{10, 15, 0, 0};
const std::string kCrLf = "\r\n";

std::string spaces(std::size_t count) { return std::string(count, ' '); }

// Header and rule of a period of logging started at 10:11:12.
std::string opening() {
  // 9 + 15 + 6 + 20 + 8 + 15 gives a header of 73 characters above a rule of 76. The comparison is
  // exact, so the captions must stay spelled as here.
  return spaces(9) + "ASCII HEX VALUE" + spaces(6) + "Start Time: 10:11:12" + spaces(8) + "ACSII CHARACTER" +
         kCrLf + std::string(76, '\xC4') + kCrLf;
}
// The stop time line of 10:15:00 and the empty line after it.
std::string closing() { return spaces(30) + "Stop Time: 10:15:00" + kCrLf + kCrLf; }


// logOn() and logOff() press the same key, so which one takes effect depends on the state: they
// must alternate, beginning with logOn().
class DataLogTest : public testing::TerminalSession {
 protected:
  std::string logFile() { return fileBytes("LOG.DAT"); }
  void logOn() { keysAt(kStart, {altL()}); }
  void logOff() { keysAt(kStop, {altL()}); }
};

// With no byte received there is no row to finish, and the stop time is left out as well:
// closing() is not expected here.
TEST_F(DataLogTest, SwitchedOffBeforeAnyByteGivesHeaderAndRuleOnly) {
  logOn();
  logOff();
  run();
  EXPECT_EQ(logFile(), opening());
  EXPECT_FALSE(hostFile.isOpen());
}

// Keys typed before bytes arrive act before those bytes are shown, however the loop
// batches them: each of these bytes came after the Alt-L, so each is in the file.
TEST_F(DataLogTest, BytesArrivingAfterAnAltLAreAllLogged) {
  // Keys and bytes go out in one step so that the loop can find both waiting at once. The gap
  // after three bytes is 57 - 3 * 3 = 48 spaces.
  at([this] {
    clock.setTimeOfDay(kStart);
    terminal.type("k");
    terminal.type(altL());
    printer.send("XYZ");
  });
  logOff();
  run();
  EXPECT_EQ(logFile(), opening() + logEntries("XYZ") + spaces(48) + "XYZ" + kCrLf + closing());
  EXPECT_EQ(printer.received(), "k");
}

// A row holds 18 bytes: 54 columns of hex and a gap of 3. The other two bytes take 6 columns, so
// their gap is 51.
TEST_F(DataLogTest, TwentyBytesFromTheStartGiveAFullRowAndAPartRow) {
  logOn();
  const Screen& logging = snapshot();
  bytes("ABCDEFGHIJKLMNOPQRST");
  logOff();
  const Screen& stopped = snapshot();
  run();
  EXPECT_EQ(logFile(), opening() + logEntries("ABCDEFGHIJKLMNOPQR") + spaces(3) + "ABCDEFGHIJKLMNOPQR" + kCrLf +
                           logEntries("ST") + spaces(51) + "ST" + kCrLf + closing());
  EXPECT_EQ(cells(logging, 23), spaces(25) + "Logging Data to File (LOG.DAT)" + spaces(25));
  EXPECT_EQ(cells(stopped, 23), spaces(80));
}

// Bytes shown before logging starts leave blank places in the file. For "12345" then "67" that is
// 15 spaces, 6 columns of hex and a gap of 36, which makes 57, then 5 blanks before the
// characters. After 18 earlier bytes the row is already full, so the next byte first ends a wholly
// blank row.
TEST_F(DataLogTest, StartedOnAPartRowKeepsTheFileAlignedWithThePanel) {
  struct Case { std::string before; std::string after; std::string expected; };
  const Case cases[] = {
      {"12345", "67", spaces(15) + logEntries("67") + spaces(36) + spaces(5) + "67" + kCrLf + closing()},
      {std::string(18, '.'), "A",
       spaces(54) + spaces(3) + spaces(18) + kCrLf + logEntries("A") + spaces(54) + "A" + kCrLf + closing()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before.size());
    // Logging appends to an existing file, so the previous case's capture has to go first.
    std::filesystem::remove("LOG.DAT");
    bytes(c.before);
    logOn();
    bytes(c.after);
    logOff();
    run();
    EXPECT_EQ(logFile(), opening() + c.expected);
  }
}

// Each Alt-C ends the current row, even an empty one: the last press writes just the gap of 57
// spaces. Nothing is pending at the stop, so no stop time follows.
TEST_F(DataLogTest, AltCWritesThePartRowPaddedAndLoggingGoesOn) {
  logOn();
  bytes("AB");
  keys({altC()});
  const Screen& cleared = snapshot();
  bytes("C");
  keys({altC()});
  keys({altC()});
  logOff();
  run();
  EXPECT_EQ(logFile(), opening() + logEntries("AB") + spaces(51) + "AB" + kCrLf + logEntries("C") + spaces(54) + "C" +
                           kCrLf + spaces(57) + kCrLf);
  EXPECT_EQ(cells(cleared, 23), spaces(25) + "Logging Data to File (LOG.DAT)" + spaces(25));
}

TEST_F(DataLogTest, ControlBytesAppearOnlyAsHexDigits) {
  logOn();
  bytes("\r\n\x1b\xC8");
  logOff();
  run();
  const std::string file = logFile();
  EXPECT_EQ(file, opening() + logEntries("\r\n\x1b\xC8") + spaces(45) + spaces(4) + kCrLf + closing());
  // Walks the file line by line. Within a line no byte may be below 32, so CR and LF occur only as
  // line ends. The cast matters because the rule's \xC4 is negative where char is signed.
  std::size_t lineStart = 0;
  for (std::size_t end = file.find(kCrLf); end != std::string::npos; end = file.find(kCrLf, lineStart)) {
    for (std::size_t i = lineStart; i < end; ++i)
      EXPECT_GE(static_cast<unsigned char>(file[i]), 32) << "byte " << i;
    lineStart = end + 2;
  }
  // Holds only if the file ends with a line end, with no unchecked tail behind it.
  EXPECT_EQ(lineStart, file.size());
}

// The first period receives nothing and so leaves only its header and rule, directly followed by
// those of the second.
TEST_F(DataLogTest, AnEarlierCaptureGainsANewHeaderAfterIt) {
  { std::ofstream("LOG.DAT", std::ios::binary) << "EARLIER" << kCrLf; }
  logOn();
  logOff();
  logOn();
  bytes("A");
  logOff();
  run();
  EXPECT_EQ(logFile(), "EARLIER" + kCrLf + opening() + opening() + logEntries("A") + spaces(54) + "A" + kCrLf +
                           closing());
}

TEST_F(DataLogTest, EscWhileLoggingWritesThePartRowAndStopTime) {
  logOn();
  bytes("AB");
  // No second Alt-L is given, so leaving the session has to finish the row; the clock is moved
  // first to make the stop time predictable.
  at([this] { clock.setTimeOfDay(kStop); });
  run();
  EXPECT_EQ(logFile(), opening() + logEntries("AB") + spaces(51) + "AB" + kCrLf + closing());
  EXPECT_FALSE(hostFile.isOpen());
  EXPECT_EQ(rowText(23), spaces(80));
}

TEST_F(DataLogTest, UnwindingWhileLoggingKeepsEverythingReceived) {
  // A termination request or a failure raised while terminal mode waits.
  const std::function<void()> raisers[] = {[] { throw ProgramExit{128 + 15}; },
                                           [] { throw ErrorCondition(Condition::communicationBufferOverflow); }};
  for (const auto& raise : raisers) {
    std::filesystem::remove("LOG.DAT");
    logOn();
    bytes("ABC");
    // The clock is set before the throw because the stop time is written while the exception
    // unwinds.
    at([this, raise] {
      clock.setTimeOfDay(kStop);
      raise();
    });
    bool unwound = false;
    try {
      run();
    } catch (const ProgramExit&) {
      unwound = true;
    } catch (const ErrorCondition&) {
      unwound = true;
    }
    EXPECT_TRUE(unwound);
    EXPECT_EQ(logFile(), opening() + logEntries("ABC") + spaces(48) + "ABC" + kCrLf + closing());
    EXPECT_FALSE(hostFile.isOpen());
    // Lets the next round start with the line closed.
    channel.closeChannel();
  }
}

TEST_F(DataLogTest, AFileThatCannotBeOpenedReachesTheTrap) {
  // A directory of that name makes opening the file fail, even for a user whom permissions would
  // not stop.
  std::filesystem::create_directory("LOG.DAT");
  logOn();
  try {
    run();
    FAIL() << "no condition";
  } catch (const ErrorCondition& condition) {
    EXPECT_EQ(condition.number(), 75);
  }
  EXPECT_FALSE(hostFile.isOpen());
}

}  // namespace
}  // namespace vostra
