#include "flash/HostFileSelection.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "app/ErrorRecovery.h"
#include "app/ProgramState.h"
#include "platform/Console.h"
#include "platform/HostFileFixtures.h"
#include "support/ConsoleFixture.h"
#include "ui/Layout.h"

namespace vostra {
namespace {

using testing::InjectingFileSystem;
using testing::ScratchDirectory;
using testing::writeFile;

using testing::padded;

std::string centered(std::string_view text) { return padded(centerText(text)); }

const std::string kRule(80, '\xC4');
const std::string kBlank(80, ' ');

class HostFileSelectionTest : public testing::ConsoleTest {
 protected:
  HostFileSelectionTest() {
    console().resetViewport();
    console().clearScreen();
    state() = ProgramState{};
    fillProgramState(state());
    state().currentExtension = ".PCX";
    fs.fixedFreeBytes = 4096;
  }
  ~HostFileSelectionTest() override {
    closeAllChannels();
    state() = ProgramState{};
  }

  // Records rows `first` to `last` and the active trap at the first wait that
  // finds no key, then types `keys`.
  void atFirstWait(int first, int last, std::vector<KeyText> keys) {
    terminal.onWait = [this, first, last, keys] {
      if (waits++ > 0) return;
      for (int row = first; row <= last; ++row) seenRows.push_back(rowText(row));
      trapWhileWaiting = activeTrap();
      for (const auto& key : keys) terminal.type(key);
    };
  }

  // Types `keys` at the first wait once the one-second message is over: the keys of
  // the next entry, typed after the keys typed ahead were dropped.
  void afterTheMessage(std::string_view keys) {
    terminal.onWait = [this, keys = std::string(keys), typed = false]() mutable {
      if (typed || elapsed() < 1.0) return;
      terminal.typeText(keys);
      typed = true;
    };
  }

  double elapsed() { return clock.monotonicSeconds() - start; }

  ScratchDirectory scratch;
  InjectingFileSystem fs;
  int waits = 0;
  std::vector<std::string> seenRows;
  ActiveTrap trapWhileWaiting = ActiveTrap::program;
  double start = clock.monotonicSeconds();
};

TEST_F(HostFileSelectionTest, TheListStandsBetweenRulesBelowTheDirectoryLine) {
  writeFile("demo.pcx", "x");
  writeFile("OTHER.LBL", "x");
  showHostFiles();
  EXPECT_EQ(rowText(12), kRule);
  EXPECT_EQ(rowText(13), padded(std::filesystem::current_path().string()));
  EXPECT_EQ(rowText(14), padded("DEMO    .PCX"));
  EXPECT_EQ(rowText(15), padded(" 4096 Bytes free"));
  EXPECT_EQ(rowText(16), kBlank);
  EXPECT_EQ(rowText(21), kRule);
  EXPECT_FALSE(state().selectionCancelled);
  EXPECT_EQ(activeTrap(), ActiveTrap::program);
}

TEST_F(HostFileSelectionTest, NoMatchingFileShowsTheErrorOnRow14AndCancels) {
  for (const char* extension : {".PCX", ".LBL", ".IMG"}) {
    state().currentExtension = extension;
    showHostFiles();
    EXPECT_EQ(rowText(14), centered("<ERROR - No " + std::string(extension + 1) + " Files Found>"));
    EXPECT_EQ(rowText(15), kBlank);
    EXPECT_TRUE(state().selectionCancelled);
    EXPECT_EQ(activeTrap(), ActiveTrap::program);
  }
}

TEST_F(HostFileSelectionTest, TheListIsShownAgainOnRWhenTheDriveWasNotReady) {
  writeFile("DEMO.PCX", "x");
  fs.directoryFailure = {ENOMEDIUM, 2};
  atFirstWait(13, 15, {"x", "r", "R"});
  showHostFiles();
  ASSERT_EQ(seenRows.size(), 3u);
  EXPECT_EQ(seenRows[0], centered("<ERROR - Drive Not Ready>"));
  EXPECT_EQ(seenRows[1], centered("Press R to retry, Q to quit"));
  EXPECT_EQ(seenRows[2], kBlank);
  EXPECT_EQ(trapWhileWaiting, ActiveTrap::handling);
  EXPECT_EQ(rowText(14), padded("DEMO    .PCX"));
  EXPECT_FALSE(state().selectionCancelled);
  EXPECT_EQ(activeTrap(), ActiveTrap::program);
  EXPECT_FALSE(terminal.keysLeft());
}

TEST_F(HostFileSelectionTest, TheListIsCancelledOnQWhenTheDriveIsNotReady) {
  fs.directoryFailure = InjectingFileSystem::always(ENOMEDIUM);
  atFirstWait(13, 14, {"a", "\r", "q"});
  showHostFiles();
  EXPECT_EQ(seenRows[0], centered("<ERROR - Drive Not Ready>"));
  for (int row = 13; row <= 20; ++row) EXPECT_EQ(rowText(row), kBlank) << "row " << row;
  EXPECT_EQ(rowText(12), kRule);
  EXPECT_TRUE(state().selectionCancelled);
  EXPECT_EQ(activeTrap(), ActiveTrap::program);
}

TEST_F(HostFileSelectionTest, AnyOtherListFailureIsTriedOnceMoreAndCancels) {
  writeFile("DEMO.PCX", "x");
  fs.directoryFailure = InjectingFileSystem::once(EIO);
  showHostFiles();
  EXPECT_EQ(rowText(14), padded("DEMO    .PCX"));
  EXPECT_TRUE(state().selectionCancelled);
  EXPECT_EQ(activeTrap(), ActiveTrap::program);
}

TEST_F(HostFileSelectionTest, ASecondOtherListFailureReachesTheProgramWideTrap) {
  writeFile("DEMO.PCX", "x");
  fs.directoryFailure = InjectingFileSystem::always(EIO);
  try {
    showHostFiles();
    FAIL() << "the second failure was swallowed";
  } catch (const ErrorCondition& condition) {
    EXPECT_EQ(condition.number(), 57);
    EXPECT_EQ(activeTrap(), ActiveTrap::program);
  }
  EXPECT_TRUE(state().selectionCancelled);
}

TEST_F(HostFileSelectionTest, AnExistingFileIsLeftOpenForTheCaller) {
  writeFile("demo.pcx", "picture");
  atFirstWait(22, 24, {"\r"});
  terminal.typeText("demo");
  console().setViewport(22, 24);
  console().write("junk");
  enterFileName();
  EXPECT_EQ(seenRows[1].substr(19, 14), "Enter Filename");
  EXPECT_EQ(seenRows[1].substr(45, 12), "\xBA DEMO     \xBA");
  EXPECT_EQ(trapWhileWaiting, ActiveTrap::fileName);
  EXPECT_EQ(state().chosenFileName, "DEMO");
  EXPECT_TRUE(state().hostFile.isOpen());
  EXPECT_FALSE(state().selectionCancelled);
  for (int row = 22; row <= 24; ++row) EXPECT_EQ(rowText(row), kBlank) << "row " << row;
  EXPECT_EQ(activeTrap(), ActiveTrap::program);
}

TEST_F(HostFileSelectionTest, EscCancelsWithNothingOpen) {
  terminal.type("\x1b");
  enterFileName();
  EXPECT_TRUE(state().selectionCancelled);
  EXPECT_FALSE(state().hostFile.isOpen());
  EXPECT_EQ(activeTrap(), ActiveTrap::program);
}

TEST_F(HostFileSelectionTest, BadNamesShowTheirMessageForOneSecondThenAskAgainEmpty) {
  writeFile("A.PCX", "x");
  struct Case {
    std::vector<KeyText> name;
    std::string typedAhead;  // after the name, before the message: dropped
    std::string message;
  };
  const Case cases[] = {
      {{"n", "o", "p", "e", "\r"}, "", "<ERROR - File Not Found>"},
      {{"\x02", "a", "\r"}, "", "<ERROR - Invalid File Name>"},
      {{"p", "a", "s", "t", "e", "d", "l", "e"}, "ttersofapaste\x1b", "<ERROR - File Not Found>"},
      {{"\x02", "x", "\r"}, "b\r\x1b", "<ERROR - Invalid File Name>"},
  };
  for (const auto& c : cases) {
    start = clock.monotonicSeconds();
    seenRows.clear();
    for (const auto& key : c.name) terminal.type(key);
    terminal.typeText(c.typedAhead);
    bool typed = false;
    terminal.onWait = [&] {
      if (seenRows.empty())
        for (int row = 22; row <= 24; ++row) seenRows.push_back(rowText(row));
      if (!typed && elapsed() >= 1.0) {
        terminal.typeText("a\r");  // the next entry, after the message
        typed = true;
      }
    };
    enterFileName();
    EXPECT_FALSE(terminal.keysLeft());
    ASSERT_EQ(seenRows.size(), 3u);
    EXPECT_EQ(seenRows[0], kBlank);
    EXPECT_EQ(seenRows[1], centered(c.message));
    EXPECT_GE(elapsed(), 1.0);
    EXPECT_LT(elapsed(), 1.5);
    EXPECT_EQ(state().chosenFileName, "A");
    EXPECT_TRUE(state().hostFile.isOpen());
    EXPECT_FALSE(state().selectionCancelled);
    EXPECT_EQ(activeTrap(), ActiveTrap::program);
    state().hostFile.closeChannel();
  }
}

TEST_F(HostFileSelectionTest, AMissingFileThenEscLeavesCancelled) {
  terminal.typeText("nope\r");
  afterTheMessage("\x1b");
  enterFileName();
  EXPECT_GE(elapsed(), 1.0);
  EXPECT_TRUE(state().selectionCancelled);
  EXPECT_FALSE(state().hostFile.isOpen());
  EXPECT_EQ(activeTrap(), ActiveTrap::program);
}

TEST_F(HostFileSelectionTest, TheExistenceTestIsRepeatedOnRWhenTheDriveWasNotReady) {
  writeFile("DEMO.PCX", "x");
  fs.openFailure = {ENOMEDIUM, 3};
  terminal.typeText("demo\r");
  atFirstWait(22, 24, {"x", "r", "R", "r"});
  enterFileName();
  EXPECT_EQ(seenRows[0], centered("<ERROR - Drive Not Ready>"));
  EXPECT_EQ(seenRows[1], centered("Press R to retry, Q to quit"));
  EXPECT_EQ(trapWhileWaiting, ActiveTrap::handling);
  EXPECT_TRUE(state().hostFile.isOpen());
  EXPECT_EQ(state().chosenFileName, "DEMO");
  EXPECT_FALSE(state().selectionCancelled);
  EXPECT_FALSE(terminal.keysLeft());
  for (int row = 22; row <= 24; ++row) EXPECT_EQ(rowText(row), kBlank) << "row " << row;
  EXPECT_EQ(activeTrap(), ActiveTrap::program);
}

TEST_F(HostFileSelectionTest, TheFileNameIsCancelledOnQWhenTheDriveIsNotReady) {
  writeFile("DEMO.PCX", "x");
  fs.openFailure = InjectingFileSystem::always(ENOMEDIUM);
  terminal.typeText("demo\r");
  atFirstWait(22, 24, {"Q"});
  enterFileName();
  EXPECT_TRUE(state().selectionCancelled);
  EXPECT_FALSE(state().hostFile.isOpen());
  for (int row = 22; row <= 24; ++row) EXPECT_EQ(rowText(row), kBlank) << "row " << row;
  EXPECT_EQ(activeTrap(), ActiveTrap::program);
}

TEST_F(HostFileSelectionTest, AnyOtherFileNameFailureAsksAgainAtOnce) {
  writeFile("DEMO.PCX", "x");
  state().hostFile.openFile("DEMO.PCX", FileMode::reading);  // the next open raises 55
  terminal.typeText("demo\r");
  terminal.type("\x1b");
  enterFileName();
  EXPECT_EQ(elapsed(), 0.0);  // no message was shown
  EXPECT_TRUE(state().selectionCancelled);
  EXPECT_EQ(activeTrap(), ActiveTrap::program);
}

TEST_F(HostFileSelectionTest, TheLabelFormatNameTakesSixteenCharactersWithSpaces) {
  atFirstWait(14, 16, {"\r"});
  terminal.typeText("my fmt");
  enterLabelFormatName();
  EXPECT_EQ(seenRows[0].substr(49, 24), "Enter Label Format Name:");
  EXPECT_EQ(seenRows[2].substr(54, 20), "\xBA MY FMT           \xBA");
  EXPECT_EQ(state().labelFormatName, "MY FMT");
  EXPECT_FALSE(state().selectionCancelled);
  EXPECT_EQ(rowText(14), kBlank);
  EXPECT_EQ(rowText(16), kBlank);

  terminal.typeText("abcdefghijklmnopq");
  enterLabelFormatName();
  EXPECT_EQ(state().labelFormatName, "ABCDEFGHIJKLMNOP");
  EXPECT_TRUE(terminal.keysLeft());

  terminal.readKey();
  terminal.type("\x1b");
  enterLabelFormatName();
  EXPECT_EQ(state().labelFormatName, "");
  EXPECT_TRUE(state().selectionCancelled);
  EXPECT_EQ(activeTrap(), ActiveTrap::program);
}

}  // namespace
}  // namespace vostra
