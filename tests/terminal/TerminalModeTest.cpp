/*
 * Runs whole terminal mode sessions and checks the screen, the bytes that reach the printer's end
 * and the state left behind. Each test lists its keys, bytes and snapshots in order, and run()
 * then plays them. A snapshot shows the screen at its place in that order, so it is read after
 * run(), whereas rowText() after run() shows what the session left. Columns and rows count from 1.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TerminalSessionFixture.h"
#include "platform/base/ErrorCondition.h"
#include "platform/base/Signals.h"

namespace vostra {
namespace {

using testing::TerminalSession;

// An 80-column row: the divider is at column 59, hex digits take columns 4 to 56 and characters 61
// to 78.
const std::string kBody = "\xBA" + std::string(57, ' ') + "\xB3" + std::string(20, ' ') + "\xBA";
const std::string kEchoLine = "\xBA" + std::string(78, ' ') + "\xBA";

// The panel body row as it should stand with `hex` from column 4 and `chars` from column 61.
std::string bodyRowWith(const std::string& hex, const std::string& chars) {
  // String offsets are one less than columns, hence 3 and 60. Replacing as many characters as are
  // put in keeps the row 80 wide.
  std::string row = kBody;
  row.replace(3, hex.size(), hex);
  row.replace(60, chars.size(), chars);
  return row;
}

class TerminalModeTest : public TerminalSession {};

TEST_F(TerminalModeTest, DrawsItsScreenAndLeavesRowsTwoToTwentyFourCleared) {
  // Taken before any input, so this is the screen as first drawn.
  const Screen& shown = snapshot();
  run();
  EXPECT_EQ(cells(shown, 2), std::string(10, ' ') + "<Alt><1> = Transmit <Esc> Character, (Decimal 27 or Hex 1B)" +
                                 std::string(11, ' '));
  EXPECT_EQ(cells(shown, 3), std::string(7, ' ') +
                                 "<Alt><C> = Clear Display     <Alt><L> = Log Data to File (LOG.DAT)" +
                                 std::string(7, ' '));
  EXPECT_EQ(cells(shown, 4), "\xC9" + std::string(78, '\xCD') + "\xBB");
  EXPECT_EQ(cells(shown, 5), kEchoLine);
  EXPECT_EQ(cells(shown, 6), "\xC8" + std::string(78, '\xCD') + "\xBC");
  EXPECT_EQ(cells(shown, 7), std::string(22, ' ') + "ASCII HEX VALUE" + std::string(25, ' ') + "ACSII CHARACTER" +
                                 std::string(3, ' '));
  // Only the two headings are in reverse video (0x70); the spaces around them keep the normal
  // attribute, which comparing characters alone would not show.
  for (int column = 1; column <= 80; ++column) {
    bool heading = (column >= 23 && column <= 37) || (column >= 63 && column <= 77);
    EXPECT_EQ(shown.at(7, column).attr, heading ? 0x70 : 0x07) << "column " << column;
  }
  EXPECT_EQ(cells(shown, 8), "\xC9" + std::string(57, '\xCD') + "\xD1" + std::string(20, '\xCD') + "\xBB");
  for (int row = 9; row <= 21; ++row) EXPECT_EQ(cells(shown, row), kBody) << "row " << row;
  EXPECT_EQ(cells(shown, 22), "\xC8" + std::string(57, '\xCD') + "\xCF" + std::string(20, '\xCD') + "\xBC");
  EXPECT_EQ(cells(shown, 23), std::string(80, ' '));
  EXPECT_EQ(cells(shown, 24), std::string(80, ' '));

  for (int row = 2; row <= 24; ++row) EXPECT_EQ(rowText(row), std::string(80, ' ')) << "row " << row;
  // The viewport must again span rows 2 to 24, so that later output cannot scroll the title or
  // status row.
  EXPECT_EQ(console.viewportTop(), 2);
  EXPECT_EQ(console.viewportBottom(), 24);
  EXPECT_FALSE(channel.isOpen());
}

// Closing the line on the way out waits for the transmitter (seconds on a slow line):
// the cleared rows are on the operator's screen before that wait, not the old panel.
TEST_F(TerminalModeTest, LeavingPaintsTheClearedRowsBeforeClosingWaitsForTheLine) {
  bytes("HI");
  std::vector<std::string> shownWithTheLineOpen;  // rows 2 to 24 at the last paint before the close
  // Each paint with the line open replaces the one before, so the last of them remains. Paints
  // after the close are ignored; otherwise a late clearing would pass too.
  terminal.onPresent = [&](const Screen& screen) {
    if (!channel.isOpen()) return;
    shownWithTheLineOpen.clear();
    for (int row = 2; row <= 24; ++row) shownWithTheLineOpen.push_back(cells(screen, row));
  };
  run();
  // Fails if no paint came while the line was open, and guards the indexing below.
  ASSERT_EQ(shownWithTheLineOpen.size(), 23u);
  for (int row = 2; row <= 24; ++row)
    EXPECT_EQ(shownWithTheLineOpen[static_cast<std::size_t>(row - 2)], std::string(80, ' ')) << "row " << row;
}

TEST_F(TerminalModeTest, LeavesTitleAndStatusRowsAlone) {
  // Rows 1 and 25 lie outside the viewport of 2 to 24, so it is lifted to write them and put back
  // before the session.
  console.resetViewport();
  console.moveCursor(1, 12);
  console.write("TITLE");
  console.moveCursor(25, 2);
  console.write("STATUS");
  console.setViewport(2, 24);
  run();
  EXPECT_EQ(rowText(1, 12, 16), "TITLE");
  EXPECT_EQ(rowText(25, 2, 7), "STATUS");
}

TEST_F(TerminalModeTest, ReceivedBytesShowAsHexAndCharacter) {
  struct Case { char byte; const char* hex; char shown; };
  constexpr Case cases[] = {{'A', "41", 'A'}, {13, "0D", ' '}, {127, "7F", ' '}, {'\xC8', "C8", ' '}};
  std::string sent;
  for (const Case& c : cases) sent += c.byte;
  bytes(sent);
  const Screen& shown = snapshot();
  run();
  for (int place = 0; place < 4; ++place) {
    SCOPED_TRACE(place);
    // Place 3, for example, has its digits at columns 13 and 14 and its character at 64.
    EXPECT_EQ(cells(shown, 9, 4 + 3 * place, 5 + 3 * place), cases[place].hex);
    EXPECT_EQ(shown.at(9, 61 + place).ch, static_cast<std::uint8_t>(cases[place].shown));
  }
  EXPECT_EQ(cells(shown, 9), bodyRowWith("41 0D 7F C8", "A   "));
}

// The 18th byte ends at the last place, column 55 for hex and 78 for the character, and row 10 is
// still empty. The row changes when the next byte arrives, not when the row fills.
TEST_F(TerminalModeTest, NineteenthByteStartsTheNextRow) {
  bytes(std::string(17, '.') + "R");
  const Screen& eighteen = snapshot();
  bytes("S");
  const Screen& nineteen = snapshot();
  run();
  EXPECT_EQ(cells(eighteen, 9, 55, 56), "52");
  EXPECT_EQ(eighteen.at(9, 78).ch, 'R');
  EXPECT_EQ(cells(eighteen, 10), kBody);
  EXPECT_EQ(cells(nineteen, 10), bodyRowWith("53", "S"));
  EXPECT_EQ(cells(nineteen, 9), cells(eighteen, 9));
}

// The panel holds 13 rows of 18 bytes, 234 in all, with A in row 9 through M in row 21. Filling it
// does not scroll; byte 235 moves the rows up by one and starts row 21.
TEST_F(TerminalModeTest, TheTwoHundredThirtyFifthByteScrollsThePanel) {
  std::string full;
  for (int i = 0; i < 234; ++i) full += static_cast<char>('A' + i / 18);  // row r holds letter r
  bytes(full);
  const Screen& before = snapshot();
  bytes("Z");
  const Screen& after = snapshot();
  bytes(std::string(17, 'y') + "x");  // fills row 21, then the next byte scrolls again
  const Screen& again = snapshot();
  run();
  EXPECT_EQ(cells(before, 9, 61, 78), std::string(18, 'A'));
  EXPECT_EQ(cells(before, 21, 61, 78), std::string(18, 'M'));
  for (int row = 9; row <= 20; ++row) EXPECT_EQ(cells(after, row), cells(before, row + 1)) << "row " << row;
  EXPECT_EQ(cells(after, 21), bodyRowWith("5A", "Z"));
  // The borders above and below must stay put while the rows between them scroll.
  EXPECT_EQ(cells(after, 8), cells(before, 8));
  EXPECT_EQ(cells(after, 22), cells(before, 22));
  // Row 20 should now hold the Z and 17 y: "5A" and 17 times " 79" make 53 characters, columns 4
  // to 56.
  std::string fullHex = "5A";
  for (int i = 0; i < 17; ++i) fullHex += " 79";
  EXPECT_EQ(cells(again, 20), bodyRowWith(fullHex, "Z" + std::string(17, 'y')));
  EXPECT_EQ(cells(again, 21), bodyRowWith("78", "x"));
  // Two scrolls have dropped the rows of A and B.
  EXPECT_EQ(cells(again, 9, 61, 78), std::string(18, 'C'));
}

// The echo differs from what is sent: control keys go out as single bytes but show as a caret and
// a letter, two columns each, while \xC8 shows as itself.
TEST_F(TerminalModeTest, TypedKeysAreSentAndEchoed) {
  keys({"a", "\x01", "\r", "\xC8"});
  const Screen& shown = snapshot();
  run();
  EXPECT_EQ(printer.received(), "a\x01\r\xC8");
  EXPECT_EQ(cells(shown, 5, 1, 10), "\xBA a^A^M\xC8  ");
}

// 76 letters fill columns 3 to 78. The next key blanks the line and echoes at column 3 again; what
// is sent is unaffected, so all 79 keys arrive.
TEST_F(TerminalModeTest, EchoLineBlanksWhenFull) {
  text(std::string(76, 'a'));
  const Screen& full = snapshot();
  text("b");
  const Screen& restarted = snapshot();
  keys({"c", "\x01"});
  const Screen& more = snapshot();
  run();
  EXPECT_EQ(cells(full, 5), "\xBA " + std::string(76, 'a') + " \xBA");
  EXPECT_EQ(cells(restarted, 5), "\xBA b" + std::string(76, ' ') + "\xBA");
  EXPECT_EQ(cells(more, 5, 1, 7), "\xBA bc^A ");
  EXPECT_EQ(printer.received(), std::string(76, 'a') + "bc\x01");
}

// The arrow shows and sends nothing, yet it blanks the full line, and the following letter goes to
// column 3.
TEST_F(TerminalModeTest, ExtendedKeyAtColumn78BlanksTheEchoLine) {
  text(std::string(76, 'a'));
  keys({FakeTerminal::extended(72)});
  const Screen& blanked = snapshot();
  text("b");
  const Screen& next = snapshot();
  run();
  EXPECT_EQ(cells(blanked, 5), kEchoLine);
  EXPECT_EQ(cells(next, 5, 1, 4), "\xBA b ");
  EXPECT_EQ(printer.received(), std::string(76, 'a') + "b");
}

TEST_F(TerminalModeTest, AltOneSendsEscAndGoesOn) {
  keys({altOne(), "x"});
  const Screen& shown = snapshot();
  run();
  // A hex escape swallows every hex digit after it; "x" is none, so this is ESC followed by the
  // letter.
  EXPECT_EQ(printer.received(), "\x1bx");
  EXPECT_EQ(cells(shown, 5, 1, 6), "\xBA ^[x ");
}

TEST_F(TerminalModeTest, ArrowAndFunctionKeysSendAndEchoNothing) {
  keys({FakeTerminal::extended(72), FakeTerminal::extended(80), FakeTerminal::extended(75),
        FakeTerminal::extended(77), FakeTerminal::extended(59), FakeTerminal::extended(83), "x"});
  const Screen& shown = snapshot();
  run();
  EXPECT_EQ(printer.received(), "x");
  // The letter stands at column 3, so the six keys before it took no echo column.
  EXPECT_EQ(cells(shown, 5), "\xBA x" + std::string(76, ' ') + "\xBA");
}

// Clearing also resets both positions: the next byte goes to the first place of row 9 and the next
// key to column 3. Keys typed before and after it reach the printer over the same line.
TEST_F(TerminalModeTest, AltCClearsTheDisplayAndKeepsTheChannelOpen) {
  keys({"a", "b"});
  bytes("HELLO");
  keys({altC()});
  const Screen& cleared = snapshot();
  bytes("C");
  keys({"z"});
  const Screen& after = snapshot();
  run();
  EXPECT_EQ(cells(cleared, 5), kEchoLine);
  for (int row = 9; row <= 21; ++row) EXPECT_EQ(cells(cleared, row), kBody) << "row " << row;
  EXPECT_EQ(cells(after, 9), bodyRowWith("43", "C"));
  EXPECT_EQ(cells(after, 5, 1, 4), "\xBA z ");
  EXPECT_EQ(printer.received(), "abz");
}

TEST_F(TerminalModeTest, KeysWaitingWhenEscIsReadAreDiscarded) {
  // The last two keys are given together with Esc, so they are already waiting when it is read.
  // They must be neither sent nor left for whatever reads the keyboard next.
  keys({"m", esc(), "x", "y"});
  run();
  EXPECT_FALSE(terminal.keysLeft());
  EXPECT_EQ(printer.received(), "m");
}

TEST_F(TerminalModeTest, ChannelOpenFailureReachesTheTrap) {
  settings.parityText = "E";  // 8 data bits with parity: a bad open text
  // The condition has to pass out of run(); a normal return reaches FAIL().
  try {
    run();
    FAIL() << "no condition";
  } catch (const ErrorCondition& condition) {
    EXPECT_EQ(condition.number(), 64);
  }
}

TEST_F(TerminalModeTest, ReopensAChannelLeftOpen) {
  // The session starts with its channel already open, and the key must still reach the printer.
  channel.openChannel(openText(settings));
  keys({"q"});
  run();
  EXPECT_EQ(printer.received(), "q");
}

}  // namespace
}  // namespace vostra
