#include <gtest/gtest.h>

#include "app/ErrorRecovery.h"
#include "app/ProgramState.h"
#include "app/SetupMode.h"
#include "app/StartUp.h"
#include "platform/Signals.h"
#include "support/ConsoleFixture.h"
#include "support/PtyPair.h"

namespace vostra {
namespace {

const KeyText kUp{'\0', 72}, kDown{'\0', 80};

class ShellTest : public testing::ConsoleTest {
 protected:
  void SetUp() override { state() = ProgramState{}; }
  void TearDown() override { state() = ProgramState{}; }

  // Runs start-up with `keys` typed; returns the exit status it ended with.
  int startWith(std::initializer_list<KeyText> keys) {
    terminal.type(keys);
    try {
      startUp();
    } catch (const ProgramExit& exit) {
      return exit.status;
    }
    return -1;
  }
};

TEST_F(ShellTest, DefaultStatusLineAndFixedTexts) {
  fillProgramState(state());
  EXPECT_EQ(statusLineText(state()),
            " [COM1:9600,N,8,1], Normal Graphics, Save with DOS Filename" + std::string(17, ' '));
  EXPECT_EQ(state().titleLine.size(), 57u);
  EXPECT_EQ(state().nameFieldChars.size(), 41u);
  EXPECT_EQ(state().handshakeOptions, ",CS,DS,CD");
}

TEST_F(ShellTest, FirstScreenCells) {
  std::string title, status;
  bool titleInverseOnlyInside = true, statusInverseOnlyInside = true;
  terminal.onWait = [&] {
    if (!title.empty()) return;
    title = rowText(1, 12, 68);
    status = rowText(25, 2, 77);
    for (int column = 1; column <= 80; ++column) {
      bool inside = column >= 12 && column <= 68;
      if (inverseAt(1, column) != inside) titleInverseOnlyInside = false;
      bool statusInside = column >= 2 && column <= 77;
      if (inverseAt(25, column) != statusInside) statusInverseOnlyInside = false;
    }
    terminal.type({"\x1b", "\r"});
  };
  EXPECT_EQ(startWith({}), 0);
  EXPECT_EQ(title, " KORVANE VOSTRA MODEL 7316 LABEL PRINTER UTILITY PROGRAM ");
  EXPECT_EQ(status, " [COM1:9600,N,8,1], Normal Graphics, Save with DOS Filename" + std::string(17, ' '));
  EXPECT_TRUE(titleInverseOnlyInside);
  EXPECT_TRUE(statusInverseOnlyInside);
  EXPECT_EQ(rowText(1), std::string(80, ' ')) << "the end clears the whole screen";
  EXPECT_EQ(rowText(25), std::string(80, ' '));
}

TEST_F(ShellTest, EscInTheConfirmationIsNoAndTheMenuReopensOnItsRememberedItem) {
  int highlighted = 0;
  terminal.onWait = [&] {
    if (highlighted != 0 || terminal.keysLeft()) return;
    for (int item = 1; item <= 3; ++item)
      if (inverseAt(5 + item, 32)) highlighted = item;
    terminal.type({"\x1b", "\r"});
  };
  EXPECT_EQ(startWith({kDown, kDown, "\x1b", "\x1b"}), 0);
  EXPECT_EQ(highlighted, 1);
}

TEST_F(ShellTest, SetupChangesReachTheStatusLine) {
  fillProgramState(state());
  console().setViewport(2, 24);
  // Setup opens on Baud Rate (2); its sub-menu on 9600 (5).
  terminal.type({"\r", kDown, "\r"});             // 19200
  terminal.type({kDown, "\r", kUp, kUp, "\r"});   // Parity: None -> Even
  terminal.type({kDown, "\r", kUp, "\r"});        // Data bits: 8 -> 7
  terminal.type({kDown, "\r", kDown, "\r"});      // Stop bits: One -> Two
  terminal.type({"\x1b"});
  runSetupMode();
  EXPECT_EQ(state().portSpec, "COM1:19200,E,7,2");
  EXPECT_EQ(rowText(25, 2, 19), " [COM1:19200,E,7,2");
  EXPECT_EQ(rowText(25, 3, 78).back(), ' ');
  EXPECT_TRUE(inverseAt(25, 78));
  EXPECT_FALSE(inverseAt(25, 79));
  EXPECT_EQ(statusLineText(state()).size(), 77u);
  EXPECT_EQ(state().setupMenu.selection, 0);
  EXPECT_EQ(state().setupMenu.lastSelection, 5);
}

TEST_F(ShellTest, EscInASubMenuKeepsTheSettingAndItsHighlight) {
  fillProgramState(state());
  console().setViewport(2, 24);
  const KeyText toNaming[] = {kDown, kDown, kDown, kDown, kDown, kDown};  // 2 -> 8
  for (const auto& key : toNaming) terminal.type(key);
  terminal.type({"\r", kDown, kDown, "\r"});  // naming mode 3
  terminal.type({"\r", kUp, "\x1b"});          // open again, move, Esc
  terminal.type({"\x1b"});
  runSetupMode();
  EXPECT_EQ(state().settings.namingMode, 3);
  EXPECT_EQ(state().settings.namingText, ", Save as MEMID for 6140");
  EXPECT_EQ(state().namingMenu.lastSelection, 3) << "the next opening highlights mode 3";
}

TEST_F(ShellTest, EveryChoiceOfEverySubMenuSetsItsFields) {
  struct Case {
    int setupItem, choice;
    std::string Settings::*field;
    const char* value;
  };
  const Case cases[] = {
      {1, 2, &Settings::portText, "COM2:"},        {2, 1, &Settings::baudText, "300"},
      {3, 2, &Settings::parityText, "O"},          {4, 1, &Settings::dataBitsText, "7"},
      {5, 2, &Settings::stopBitsText, "2"},        {6, 2, &Settings::printDownloadText, ", Print Download "},
      {7, 2, &Settings::pcxTypeLetter, "p"},       {7, 2, &Settings::imgTypeLetter, "i"},
      {7, 2, &Settings::graphicsText, ", Invert Graphics"},
      {8, 2, &Settings::namingText, ", Save with Name in File"},
  };
  for (const auto& c : cases) {
    state() = ProgramState{};
    fillProgramState(state());
    console().setViewport(2, 24);
    state().setupMenu.selection = c.setupItem;
    Menu ProgramState::*menus[] = {&ProgramState::portMenu, &ProgramState::baudMenu,
                                   &ProgramState::parityMenu, &ProgramState::dataBitsMenu,
                                   &ProgramState::stopBitsMenu, &ProgramState::sampleLabelMenu,
                                   &ProgramState::orientationMenu, &ProgramState::namingMenu};
    state().*menus[c.setupItem - 1] = {(state().*menus[c.setupItem - 1]).def, c.choice, 0};
    terminal.type({"\r", "\r", "\x1b"});
    runSetupMode();
    EXPECT_EQ(state().settings.*c.field, c.value) << "item " << c.setupItem;
  }
}

TEST_F(ShellTest, ATrappedFailureShowsItsMessagePausesAndResetsEverything) {
  fillProgramState(state());
  state().settings.portText = "COM2:";
  state().mainMenu.lastSelection = 3;
  state().chosenFileName = "LOGO";
  console().moveCursor(25, 2);
  console().write("status");
  std::string shown;
  terminal.onWait = [&] {
    if (shown.empty()) shown = rowText(13);
  };
  double before = clock.monotonicSeconds();
  handleProgramError(ErrorCondition(68));
  EXPECT_GE(clock.monotonicSeconds() - before, 2.0);
  EXPECT_LT(clock.monotonicSeconds() - before, 2.2);
  EXPECT_EQ(shown, "CAN'T OPEN COM PORT" + std::string(61, ' '));
  EXPECT_EQ(rowText(25), std::string(80, ' '));
  EXPECT_EQ(state().settings.portText, "");
  EXPECT_EQ(state().mainMenu.lastSelection, 0);
  EXPECT_EQ(state().chosenFileName, "");
  EXPECT_EQ(activeTrap(), ActiveTrap::program);
}

TEST_F(ShellTest, TrapMessagesFromRowThirteen) {
  struct Case {
    int condition;
    int row, column;
    std::string text;
  };
  const Case cases[] = {
      {25, 13, 1, "DEVICE FAULT;"},
      {57, 13, 1, "CHECK SCALE, DEVICE I/O OR BAUD RATE ERROR"},
      {24, 13, 1, "DEVICE TIMEOUT"},
      {69, 13, 22, "\xC9" + std::string(36, '\xCD') + "\xBB"},
      {69, 14, 22, "\xBA COMMUNICATION BUFFER OVERFLOW ERROR\xBA"},
      {69, 15, 22, "\xC8" + std::string(36, '\xCD') + "\xBC"},
      {64, 13, 1, std::string(80, ' ')},
  };
  for (const auto& c : cases) {
    std::string shown;
    terminal.onWait = [&] {
      if (shown.empty())
        shown = rowText(c.row, c.column, c.column + static_cast<int>(c.text.size()) - 1);
    };
    handleProgramError(ErrorCondition(c.condition));
    EXPECT_EQ(shown, c.text) << "condition " << c.condition;
  }
}

// The trap closes the printer line, which waits for its transmitter (seconds on a slow
// line): the message is on the operator's screen during that wait, not the abandoned
// activity's screen.
TEST_F(ShellTest, TheTrapMessageIsPaintedBeforeClosingWaitsForThePrinterLine) {
  fillProgramState(state());
  testing::PtyPair printer;
  console().write("THE ABANDONED ACTIVITY");
  state().printer.openChannel(state().portSpec + state().handshakeOptions);
  std::string shownWithTheLineOpen;  // row 13 at the last paint before the line closed
  terminal.onPresent = [&](const Screen& screen) {
    if (!state().printer.isOpen()) return;
    shownWithTheLineOpen.clear();
    for (int column = 1; column <= 80; ++column) shownWithTheLineOpen += static_cast<char>(screen.at(13, column).ch);
  };
  handleProgramError(ErrorCondition(57));
  EXPECT_EQ(shownWithTheLineOpen, testing::padded("CHECK SCALE, DEVICE I/O OR BAUD RATE ERROR"));
  EXPECT_FALSE(state().printer.isOpen());
}

// The fatal path too: its message is on the screen while closing waits for the printer.
TEST_F(ShellTest, TheFatalMessageIsPaintedBeforeClosingWaitsForThePrinterLine) {
  fillProgramState(state());
  testing::PtyPair printer;
  state().printer.openChannel(state().portSpec + state().handshakeOptions);
  std::string shownWithTheLineOpen;  // the screen at the last paint before the line closed
  terminal.onPresent = [&](const Screen& screen) {
    if (!state().printer.isOpen()) return;
    shownWithTheLineOpen.clear();
    for (int row = 1; row <= 25; ++row)
      for (int column = 1; column <= 80; ++column) shownWithTheLineOpen += static_cast<char>(screen.at(row, column).ch);
  };
  terminal.type({"x"});
  EXPECT_THROW(fatalCondition(ErrorCondition(57)), ProgramExit);
  EXPECT_EQ(shownWithTheLineOpen.rfind("Device I/O error (condition 57)", 0), 0u) << shownWithTheLineOpen;
  EXPECT_NE(shownWithTheLineOpen.find("Hit any key to return to system"), std::string::npos);
  EXPECT_FALSE(state().printer.isOpen());
  EXPECT_FALSE(terminal.keysLeft());
}

TEST_F(ShellTest, TheFatalPathShowsTheMessageAndWhereAndWaitsForAKey) {
  fillProgramState(state());
  std::string screen;
  std::string unbroken;  // the rows run together: a long place wraps wherever its path ends
  terminal.onWait = [&] {
    if (!screen.empty()) return;
    for (int row = 1; row <= 25; ++row) {
      screen += rowText(row) + "\n";
      unbroken += rowText(row);
    }
    terminal.type({"x"});
  };
  try {
    fatalCondition(ErrorCondition(69));
    FAIL();
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, 1);
  }
  EXPECT_EQ(screen.rfind("Communication-buffer overflow", 0), 0u) << screen;
  EXPECT_NE(unbroken.find("ShellTest.cpp:"), std::string::npos) << "where it happened\n" << screen;
  EXPECT_NE(screen.find("Hit any key to return to system"), std::string::npos);
  EXPECT_FALSE(terminal.keysLeft());
}

}  // namespace
}  // namespace vostra
