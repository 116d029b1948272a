/*
 * Drives start-up, the setup menus and the error paths with scripted keys, then compares screen
 * cells, settings and exit statuses. Keys are either queued before the call or typed by the onWait
 * hook, which runs while the program waits and can read the screen at that moment. The hook may
 * run many times, so hooks that take a picture of the screen guard against taking it twice.
 * Leaving the program arrives as a ProgramExit exception. The onPresent hook sees the paints
 * themselves, which lets two tests check what was visible before the printer line closed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include "app/ErrorRecovery.h"
#include "app/Program.h"
#include "app/Session.h"
#include "app/SetupMode.h"
#include "app/StartUp.h"
#include "platform/base/Signals.h"
#include "support/ConsoleFixture.h"
#include "support/PtyPair.h"

namespace vostra {
namespace {

const KeyText kUp{'\0', 72}, kDown{'\0', 80};

class ShellTest : public testing::ConsoleTest {
 protected:
  // Runs start-up with `keys` typed; returns the exit status it ended with.
  int startWith(std::initializer_list<KeyText> keys) {
    terminal.type(keys);
    try {
      startUp(session);
    } catch (const ProgramExit& exit) {
      return exit.status;
    }
    // Reached only when startUp returns without throwing; -1 cannot be mistaken for the expected
    // status 0.
    return -1;
  }

  // The item of a menu with its box at (top, left) shown highlighted, 0 for none.
  int highlighted(int top, int left, int items) {
    // Items start three rows below the box's top, and column left + 2 holds a caption's first
    // character: item 5 of a menu at (7, 25) is looked up at row 14, column 27.
    for (int item = 1; item <= items; ++item)
      if (inverseAt(top + 2 + item, left + 2)) return item;
    return 0;
  }

  // From item `from` to item `to` of a menu with Up and Down.
  static std::vector<KeyText> moves(int from, int to) {
    // One key repeated for the distance: 2 to 8 gives six Downs, 3 to 1 two Ups, and equal items
    // an empty list. The menu's wrap-round is not used.
    return std::vector<KeyText>(static_cast<std::size_t>(std::abs(to - from)), to > from ? kDown : kUp);
  }

  // Declared before the session, which is built from it.
  FileSystem fileSystem;
  Session session{console, fileSystem};
};

TEST_F(ShellTest, DefaultStatusLineAndOpenText) {
  const Settings defaults;
  // The text has 59 characters and the 17 blanks bring it to 76, which fills columns 2 to 77 of
  // row 25.
  EXPECT_EQ(statusLineText(defaults),
            " [COM1:9600,N,8,1], Normal Graphics, Save with DOS Filename" + std::string(17, ' '));
  EXPECT_EQ(openText(defaults), "COM1:9600,N,8,1,CS,DS,CD");
}

TEST_F(ShellTest, FirstScreenCells) {
  std::string title, status;
  bool titleInverseOnlyInside = true, statusInverseOnlyInside = true;
  terminal.onWait = [&] {
    // The screen is taken at the first wait only; later waits belong to the exit that the keys
    // below start.
    if (!title.empty()) return;
    title = rowText(1, 12, 68);
    status = rowText(25, 2, 77);
    // All 80 columns are checked, so inverse cells that spill past either end of the text fail as
    // well.
    for (int column = 1; column <= 80; ++column) {
      bool inside = column >= 12 && column <= 68;
      if (inverseAt(1, column) != inside) titleInverseOnlyInside = false;
      bool statusInside = column >= 2 && column <= 77;
      if (inverseAt(25, column) != statusInside) statusInverseOnlyInside = false;
    }
    // Esc asks for confirmation of the exit, and Enter accepts the answer highlighted there.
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
    // While typed keys remain, the menu has not reopened yet, so the look waits until all four are
    // used.
    if (highlighted != 0 || terminal.keysLeft()) return;
    for (int item = 1; item <= 3; ++item)
      if (inverseAt(5 + item, 32)) highlighted = item;
    terminal.type({"\x1b", "\r"});
  };
  // The two Downs reach item 3, but the menu remembers the item it opened on. The first Esc leaves
  // the menu and the second declines the exit, so item 1 is highlighted again.
  EXPECT_EQ(startWith({kDown, kDown, "\x1b", "\x1b"}), 0);
  EXPECT_EQ(highlighted, 1);
}

TEST_F(ShellTest, SetupChangesReachTheStatusLine) {
  console.setViewport(2, 24);
  SetupMode setup(console, session.settings);
  // Setup opens on Baud Rate (2); its sub-menu on 9600 (5).
  terminal.type({"\r", kDown, "\r"});             // 19200
  // The setup menu stays on the item just changed, so one Down reaches the next. The parity menu
  // opens on its third item, and two Ups reach the first.
  terminal.type({kDown, "\r", kUp, kUp, "\r"});   // Parity: None -> Even
  terminal.type({kDown, "\r", kUp, "\r"});        // Data bits: 8 -> 7
  terminal.type({kDown, "\r", kDown, "\r"});      // Stop bits: One -> Two
  terminal.type({"\x1b"});
  setup.run();
  EXPECT_EQ(portSpec(session.settings), "COM1:19200,E,7,2");
  EXPECT_EQ(rowText(25, 2, 19), " [COM1:19200,E,7,2");
  // 19200 is one character longer than 9600, so the status text has 77 characters and its inverse
  // cells end in column 78 instead of 77.
  EXPECT_EQ(rowText(25, 3, 78).back(), ' ');
  EXPECT_TRUE(inverseAt(25, 78));
  EXPECT_FALSE(inverseAt(25, 79));
  EXPECT_EQ(statusLineText(session.settings).size(), 77u);
  int reopenedOn = 0;
  // The second run uses the same SetupMode object, which keeps its menus' selections. Three Downs
  // from item 2 had led to item 5.
  terminal.onWait = [&] {
    if (reopenedOn == 0) reopenedOn = highlighted(7, 25, 8);
    terminal.type({"\x1b"});
  };
  setup.run();
  EXPECT_EQ(reopenedOn, 5) << "the setup menu opens again on the last item chosen";
}

TEST_F(ShellTest, EscInASubMenuKeepsTheSettingAndItsHighlight) {
  console.setViewport(2, 24);
  SetupMode setup(console, session.settings);
  for (const auto& key : moves(2, 8)) terminal.type(key);
  terminal.type({"\r", kDown, kDown, "\r"});  // naming mode 3
  // Up moves the highlight to item 2, but Esc discards that: the setting and the item shown at the
  // next opening both stay 3.
  terminal.type({"\r", kUp, "\x1b"});          // open again, move, Esc
  terminal.type({"\x1b"});
  setup.run();
  EXPECT_EQ(session.settings.namingMode, 3);
  EXPECT_EQ(session.settings.namingText, ", Save as MEMID for 6140");
  int reopenedOn = 0;
  terminal.type({"\r"});  // the setup menu reopens on Flash Label Name
  terminal.onWait = [&] {
    // The queued Enter must open the sub-menu before its highlight can be read.
    if (terminal.keysLeft()) return;
    if (reopenedOn == 0) reopenedOn = highlighted(13, 41, 3);
    // The first Esc closes the sub-menu, the second the setup menu.
    terminal.type({"\x1b", "\x1b"});
  };
  setup.run();
  EXPECT_EQ(reopenedOn, 3) << "the next opening highlights mode 3";
}

TEST_F(ShellTest, EveryChoiceOfEverySubMenuSetsItsFields) {
  struct Case {
    int setupItem, choice;
    // A pointer to member lets one table name the string that a choice has to change.
    std::string Settings::*field;
    const char* value;
  };
  // Setup item 7 has three rows because its one choice sets three fields.
  const Case cases[] = {
      {1, 2, &Settings::portText, "COM2:"},        {2, 1, &Settings::baudText, "300"},
      {3, 2, &Settings::parityText, "O"},          {4, 1, &Settings::dataBitsText, "7"},
      {5, 2, &Settings::stopBitsText, "2"},        {6, 2, &Settings::printDownloadText, ", Print Download "},
      {7, 2, &Settings::pcxTypeLetter, "p"},       {7, 2, &Settings::imgTypeLetter, "i"},
      {7, 2, &Settings::graphicsText, ", Invert Graphics"},
      {8, 2, &Settings::namingText, ", Save with Name in File"},
  };
  // The item each sub-menu opens on first.
  constexpr int kFirstItems[] = {1, 5, 3, 2, 1, 1, 1, 1};
  for (const auto& c : cases) {
    // New settings and menus for each case put the setup menu back on item 2 and the sub-menus on
    // the items in kFirstItems.
    Settings settings;
    SetupMode setup(console, settings);
    console.setViewport(2, 24);
    for (const auto& key : moves(2, c.setupItem)) terminal.type(key);
    terminal.type({"\r"});
    // Setup items count from 1 and the array from 0. For item 3 the sub-menu opens on 3, so choice
    // 2 takes one Up.
    for (const auto& key : moves(kFirstItems[c.setupItem - 1], c.choice)) terminal.type(key);
    terminal.type({"\r", "\x1b"});
    setup.run();
    EXPECT_EQ(settings.*c.field, c.value) << "item " << c.setupItem;
  }
}

TEST_F(ShellTest, ATrappedFailureShowsItsMessageAndPauses) {
  // Row 25 gets some text first, so that finding it blank at the end proves that it was cleared.
  console.moveCursor(25, 2);
  console.write("status");
  std::string shown;
  terminal.onWait = [&] {
    // The message is read at the first wait, during the pause.
    if (shown.empty()) shown = rowText(13);
  };
  double before = clock.monotonicSeconds();
  handleProgramError(session, ErrorCondition(Condition::deviceUnavailable));
  EXPECT_GE(clock.monotonicSeconds() - before, 2.0);
  EXPECT_LT(clock.monotonicSeconds() - before, 2.2);
  EXPECT_EQ(shown, "CAN'T OPEN COM PORT" + std::string(61, ' '));
  EXPECT_EQ(rowText(25), std::string(80, ' '));
}

// After a trapped failure the program starts again as on its first start: the Settings
// are the defaults and every menu opens on its first item.
TEST_F(ShellTest, ARestartStartsANewSessionWithTheDefaults) {
  ::setenv("VOSTRA_COM2", "/nonexistent/vostra-com2", 1);
  std::string statusBefore, statusAfter;
  int mainItemAfter = 0;
  // Each step holds a condition and the keys to type once it is true. A condition that returns
  // false leaves its step at the front, to be tried again at the next wait; some conditions also
  // record the screen before their keys change it.
  std::deque<std::pair<std::function<bool()>, std::vector<KeyText>>> steps{
      {[] { return true; }, {kDown, kDown, "\r"}},  // Setup Mode
      {[] { return true; }, {kUp, "\r"}},           // Com Port
      {[] { return true; }, {kDown, "\r"}},         // Com 2
      {[] { return true; }, {"\x1b"}},              // back to the main menu, on Setup Mode
      {[&] {
         statusBefore = rowText(25);
         return true;
       },
       {kUp, "\r"}},  // Terminal Mode: COM2 cannot be opened
      {[&] {
         // The title is not there while the failure message shows, so this step holds back until
         // the restarted program has drawn its first screen.
         if (rowText(1, 12, 68).find("KORVANE") == std::string::npos) return false;
         statusAfter = rowText(25);
         mainItemAfter = highlighted(3, 30, 3);
         return true;
       },
       {"\x1b", "\r"}},  // exit
  };
  terminal.onWait = [&] {
    // The order of the tests matters: the condition runs only when earlier keys are used up and a
    // step remains, so it sees the screen those keys produced.
    if (terminal.keysLeft() || steps.empty() || !steps.front().first()) return;
    for (const KeyText& key : steps.front().second) terminal.type(key);
    steps.pop_front();
  };
  int status = -1;
  try {
    runUnderProgramTrap(console, fileSystem);
  } catch (const ProgramExit& exit) {
    status = exit.status;
  }
  ::unsetenv("VOSTRA_COM2");
  EXPECT_EQ(status, 0);
  // Position 0 is column 1, which lies outside the status text, so the comparison starts at
  // position 1.
  EXPECT_EQ(statusBefore.substr(1, 7), " [COM2:");
  EXPECT_EQ(statusAfter.substr(1, 7), " [COM1:");
  // Before the failure the main menu stood on item 2, so item 1 shows that its selection was not
  // carried over.
  EXPECT_EQ(mainItemAfter, 1);
}

TEST_F(ShellTest, TrapMessagesFromRowThirteen) {
  struct Case {
    Condition condition;
    int row, column;
    std::string text;
  };
  // The overflow message is a box on rows 13 to 15 and takes one case per row. A bad file name has
  // no text of its own on row 13, which must stay blank.
  const Case cases[] = {
      {Condition::deviceFault, 13, 1, "DEVICE FAULT;"},
      {Condition::deviceIoError, 13, 1, "CHECK SCALE, DEVICE I/O OR BAUD RATE ERROR"},
      {Condition::deviceTimeout, 13, 1, "DEVICE TIMEOUT"},
      {Condition::communicationBufferOverflow, 13, 22, "\xC9" + std::string(36, '\xCD') + "\xBB"},
      {Condition::communicationBufferOverflow, 14, 22, "\xBA COMMUNICATION BUFFER OVERFLOW ERROR\xBA"},
      {Condition::communicationBufferOverflow, 15, 22, "\xC8" + std::string(36, '\xCD') + "\xBC"},
      {Condition::badFileName, 13, 1, std::string(80, ' ')},
  };
  for (const auto& c : cases) {
    std::string shown;
    terminal.onWait = [&] {
      // The end column is inclusive: the 14 characters of "DEVICE TIMEOUT" are read from columns 1
      // to 14.
      if (shown.empty())
        shown = rowText(c.row, c.column, c.column + static_cast<int>(c.text.size()) - 1);
    };
    handleProgramError(session, ErrorCondition(c.condition));
    EXPECT_EQ(shown, c.text) << "condition " << static_cast<int>(c.condition);
  }
}

// The trap closes the printer line, which waits for its transmitter (seconds on a slow
// line): the message is on the operator's screen during that wait, not the abandoned
// activity's screen.
TEST_F(ShellTest, TheTrapMessageIsPaintedBeforeClosingWaitsForThePrinterLine) {
  testing::PtyPair printer;
  console.write("THE ABANDONED ACTIVITY");
  session.printer.openChannel(openText(session.settings));
  std::string shownWithTheLineOpen;  // row 13 at the last paint before the line closed
  // Each paint made while the line is open replaces the text kept before, and paints after the
  // close are ignored. What remains is therefore what the operator saw as closing began.
  terminal.onPresent = [&](const Screen& screen) {
    if (!session.printer.isOpen()) return;
    shownWithTheLineOpen.clear();
    for (int column = 1; column <= 80; ++column) shownWithTheLineOpen += static_cast<char>(screen.at(13, column).ch);
  };
  handleProgramError(session, ErrorCondition(Condition::deviceIoError));
  EXPECT_EQ(shownWithTheLineOpen, testing::padded("CHECK SCALE, DEVICE I/O OR BAUD RATE ERROR"));
  EXPECT_FALSE(session.printer.isOpen());
}

// The fatal path too: its message is on the screen while closing waits for the printer.
TEST_F(ShellTest, TheFatalMessageIsPaintedBeforeClosingWaitsForThePrinterLine) {
  testing::PtyPair printer;
  session.printer.openChannel(openText(session.settings));
  std::string shownWithTheLineOpen;  // the screen at the last paint before the line closed
  terminal.onPresent = [&](const Screen& screen) {
    if (!session.printer.isOpen()) return;
    shownWithTheLineOpen.clear();
    for (int row = 1; row <= 25; ++row)
      for (int column = 1; column <= 80; ++column) shownWithTheLineOpen += static_cast<char>(screen.at(row, column).ch);
  };
  // Queued beforehand, because the fatal path waits for a key before it ends; the last check
  // confirms that the key was taken.
  terminal.type({"x"});
  EXPECT_THROW(fatalCondition(session, ErrorCondition(Condition::deviceIoError)), ProgramExit);
  // Searching backwards from position 0 can match only at the start, so the message must begin in
  // the screen's top left corner.
  EXPECT_EQ(shownWithTheLineOpen.rfind("Device I/O error (condition 57)", 0), 0u) << shownWithTheLineOpen;
  EXPECT_NE(shownWithTheLineOpen.find("Hit any key to return to system"), std::string::npos);
  EXPECT_FALSE(session.printer.isOpen());
  EXPECT_FALSE(terminal.keysLeft());
}

TEST_F(ShellTest, TheFatalPathShowsTheMessageAndWhereAndWaitsForAKey) {
  std::string screen;
  std::string unbroken;  // the rows run together: a long place wraps wherever its path ends
  terminal.onWait = [&] {
    // Keeps the first screen and types a single key, even if the hook runs again.
    if (!screen.empty()) return;
    for (int row = 1; row <= 25; ++row) {
      screen += rowText(row) + "\n";
      unbroken += rowText(row);
    }
    terminal.type({"x"});
  };
  try {
    fatalCondition(session, ErrorCondition(Condition::communicationBufferOverflow));
    // Reached only if fatalCondition returns, which it must not do.
    FAIL();
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, 1);
  }
  EXPECT_EQ(screen.rfind("Communication-buffer overflow", 0), 0u) << screen;
  // The condition is created in this test, so the place shown must name this source file.
  EXPECT_NE(unbroken.find("ShellTest.cpp:"), std::string::npos) << "where it happened\n" << screen;
  EXPECT_NE(screen.find("Hit any key to return to system"), std::string::npos);
  EXPECT_FALSE(terminal.keysLeft());
}

}  // namespace
}  // namespace vostra
