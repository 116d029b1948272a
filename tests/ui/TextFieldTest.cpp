/*
 * Types keys into a text field and checks both the returned string and what the screen showed
 * during the entry. The box is erased before runTextField returns, so its picture has to be taken
 * from inside terminal.onWait, which runs when the field wants a key and none is left. The same
 * callback types the key that ends the entry. A field that fills up ends by itself and never gets
 * that far, which the tests see as waited staying false.
 */
#include "ui/TextField.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/screen/Console.h"
#include "support/ConsoleFixture.h"

namespace vostra {
namespace {

// The file-name field's set: STX, BS, ESC, "_-0123456789" and A to Z.
const std::string kNameChars = std::string("\x02\x08\x1b") + "_-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
const std::string kDigits = "0123456789";

class TextFieldTest : public testing::ConsoleTest {
 protected:
  TextFieldTest() {
    console.resetViewport();
    console.clearScreen();
    console.setCursorVisible(false);
  }

  // Runs the field at row 22, column 46 after `keys`; the first time the field waits
  // for a key, the row of its characters is recorded and `finish` is typed.
  std::string run(std::string_view allowed, int maxLength, const std::vector<KeyText>& keys,
                  KeyText finish = "\r") {
    for (const auto& key : keys) terminal.type(key);
    // Typed-ahead keys are used up first, so the recorded row shows the field after all of them
    // and before the finishing key.
    terminal.onWait = [this, finish] {
      if (!waited) {
        waited = true;
        fieldRow = rowText(23, 46, 46 + static_cast<int>(fieldWidth) - 1);
        cursorWasBlock = console.screen().cursorVisible && console.screen().blockCursor;
        terminal.type(finish);
      }
    };
    console.moveCursor(22, 46);
    return runTextField(console, allowed, maxLength);
  }

  // The box is maxLength + 4 wide: a border and a blank on either side of the characters. A test
  // with a maxLength other than 8 sets this before run().
  std::size_t fieldWidth = 12;
  bool waited = false;
  bool cursorWasBlock = false;
  std::string fieldRow;
};

TEST_F(TextFieldTest, TheBoxIsDrawnAtTheCursorWithABlockCursorInside) {
  std::string top, bottom;
  terminal.onWait = [&] {
    top = rowText(22, 45, 58);
    bottom = rowText(24, 45, 58);
    EXPECT_TRUE(console.screen().cursorVisible);
    EXPECT_TRUE(console.screen().blockCursor);
    EXPECT_EQ(console.cursorRow(), 23);
    // Column 46 is the border and 47 the blank, so the first character goes to 48.
    EXPECT_EQ(console.cursorColumn(), 48);
    terminal.type("\r");
  };
  console.moveCursor(22, 46);
  runTextField(console, kNameChars, 8);
  EXPECT_EQ(top, " \xC9" + std::string(10, '\xCD') + "\xBB ");
  EXPECT_EQ(bottom, " \xC8" + std::string(10, '\xCD') + "\xBC ");
}

TEST_F(TextFieldTest, TheLastAllowedCharacterEndsTheEntryAtOnceAndTheBoxIsErased) {
  for (int row = 22; row <= 24; ++row) {
    console.moveCursor(row, 1);
    // The filler tells cells the field has blanked from cells it never touched.
    console.write(std::string(80, 'x'));
  }
  EXPECT_EQ(run(kNameChars, 8, {"A", "B", "C", "D", "E", "F", "G", "H", "I"}), "ABCDEFGH");
  EXPECT_FALSE(waited);
  EXPECT_TRUE(terminal.keysLeft());  // "I" was never read
  for (int row = 22; row <= 24; ++row) {
    EXPECT_EQ(rowText(row, 46, 57), std::string(12, ' ')) << "row " << row;
    EXPECT_EQ(rowText(row, 45, 45), "x");  // what lay under the box is not restored
    EXPECT_EQ(rowText(row, 58, 58), "x");
  }
  EXPECT_FALSE(console.screen().cursorVisible);
}

// Esc drops what was typed, so "AB" then Esc gives the same empty string as Enter on an empty
// field.
TEST_F(TextFieldTest, EnterAndEscEndTheEntry) {
  struct Case {
    std::vector<KeyText> keys;
    KeyText finish;
    std::string result;
  };
  const Case cases[] = {
      {{}, "\r", ""},
      {{"A", "B"}, "\x1b", ""},
      {{"A", "B"}, "\r", "AB"},
      {{}, "\x1b", ""},
  };
  for (const auto& c : cases) {
    // The fixture object is shared by all cases of the loop; without this reset the callback would
    // not type the finishing key again.
    waited = false;
    EXPECT_EQ(run(kNameChars, 8, c.keys, c.finish), c.result);
    EXPECT_TRUE(waited);
    EXPECT_EQ(rowText(23, 46, 57), std::string(12, ' '));
  }
}

// The set holds capitals alone, so a letter has to be raised before it is looked up.
TEST_F(TextFieldTest, LowerCaseLettersAreEchoedAndReturnedAsCapitals) {
  EXPECT_EQ(run(kNameChars, 8, {"r", "e", "a", "d"}), "READ");
  EXPECT_EQ(fieldRow, "\xBA READ     \xBA");
  EXPECT_TRUE(cursorWasBlock);
}

TEST_F(TextFieldTest, KeysOutsideTheSetAreIgnored) {
  EXPECT_EQ(run(kNameChars, 8, {".", " ", FakeTerminal::extended(75), "a", "\xE9", "\t", "-"}), "A-");
  EXPECT_EQ(fieldRow, "\xBA A-       \xBA");
}

TEST_F(TextFieldTest, ASpaceIsAcceptedWhereTheSetHoldsIt) {
  fieldWidth = 20;
  EXPECT_EQ(run(kNameChars + " ", 16, {"m", "y", " ", "f", "m", "t"}), "MY FMT");
  EXPECT_EQ(fieldRow, "\xBA MY FMT           \xBA");
}

// Two deletions take C and B, and D lands in the freed second place; the row shows no remains of
// them.
TEST_F(TextFieldTest, BackspaceDeletesTheLastCharacter) {
  EXPECT_EQ(run(kNameChars, 8, {"A", "B", "C", "\b", "\b", "D"}), "AD");
  EXPECT_EQ(fieldRow, "\xBA AD       \xBA");
}

TEST_F(TextFieldTest, BackspaceOnAnEmptyFieldChangesNothing) {
  EXPECT_EQ(run(kNameChars, 8, {"\b", "\b", "Z"}), "Z");
  EXPECT_EQ(fieldRow, "\xBA Z        \xBA");
}

// Had the backspace worked, "2" would be the lone character and the field would wait for more.
// Instead "1" and "2" fill both places and end the entry.
TEST_F(TextFieldTest, BackspaceIsIgnoredWhereTheSetLacksIt) {
  fieldWidth = 6;
  EXPECT_EQ(run(kDigits, 2, {"1", "\b", "a", "2"}), "12");
  EXPECT_FALSE(waited);
}

// The control character is echoed as it is, and takes one cell and one place in the result.
TEST_F(TextFieldTest, CtrlBIsAnOrdinaryCharacterOfTheNameSet) {
  EXPECT_EQ(run(kNameChars, 8, {"\x02", "x"}), "\x02X");
  EXPECT_EQ(fieldRow, "\xBA \x02X       \xBA");
}

}  // namespace
}  // namespace vostra
