/*
 * Checks the host file list, the file name entry and the label format name entry against a scratch
 * directory and a file system that fails on demand. A test sets up files and failures, types keys
 * ahead or from the terminal's onWait hook, calls one of the functions and compares screen rows,
 * the result and the state of hostFile. An unready drive gives the operator a retry or quit
 * choice, while other failures are handled without asking. Timing is measured on the fixture's
 * clock, so the one-second messages can be checked exactly.
 */
#include "flash/HostFileSelection.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/screen/Console.h"
#include "platform/HostFileFixtures.h"
#include "support/ConsoleFixture.h"
#include "ui/Layout.h"

namespace vostra {
namespace {

using testing::InjectingFileSystem;
using testing::ScratchDirectory;
using testing::writeFile;

using testing::padded;

// The padding makes the text comparable with a whole row from rowText.
std::string centered(std::string_view text) { return padded(centerText(text)); }

const std::string kRule(80, '\xC4');
const std::string kBlank(80, ' ');

class HostFileSelectionTest : public testing::ConsoleTest {
 protected:
  // The free space is fixed so that the line below the file list can be compared literally,
  // whatever disk the tests run on.
  HostFileSelectionTest() {
    console.resetViewport();
    console.clearScreen();
    fs.fixedFreeBytes = 4096;
  }

  // Records rows `first` to `last` at the first wait that finds no key, then types `keys`.
  void atFirstWait(int first, int last, std::vector<KeyText> keys) {
    // The keys are captured by value because the hook runs after this call has returned. The
    // counter keeps the hook to a single use: later waits neither record rows nor type the keys
    // again.
    terminal.onWait = [this, first, last, keys] {
      if (waits++ > 0) return;
      for (int row = first; row <= last; ++row) seenRows.push_back(rowText(row));
      for (const auto& key : keys) terminal.type(key);
    };
  }

  // Types `keys` at the first wait once the one-second message is over: the keys of
  // the next entry, typed after the keys typed ahead were dropped.
  void afterTheMessage(std::string_view keys) {
    // The string_view is copied into a string that the closure owns, and the closure is mutable so
    // that its typed flag survives from one wait to the next.
    terminal.onWait = [this, keys = std::string(keys), typed = false]() mutable {
      if (typed || elapsed() < 1.0) return;
      terminal.typeText(keys);
      typed = true;
    };
  }

  double elapsed() { return clock.monotonicSeconds() - start; }

  // Declared first and so destroyed last, after the host file that may still have one of its files
  // open.
  ScratchDirectory scratch;
  InjectingFileSystem fs;
  int waits = 0;
  std::vector<std::string> seenRows;
  double start = clock.monotonicSeconds();
  HostFile hostFile{fs};  // closed first, while the file system it used is still there
};

// The lower-case demo.pcx matches ".PCX" and is shown in upper case with its name padded to eight
// characters; OTHER.LBL is left out.
TEST_F(HostFileSelectionTest, TheListStandsBetweenRulesBelowTheDirectoryLine) {
  writeFile("demo.pcx", "x");
  writeFile("OTHER.LBL", "x");
  const bool listed = showHostFiles(console, fs, ".PCX");
  EXPECT_EQ(rowText(12), kRule);
  EXPECT_EQ(rowText(13), padded(std::filesystem::current_path().string()));
  EXPECT_EQ(rowText(14), padded("DEMO    .PCX"));
  EXPECT_EQ(rowText(15), padded(" 4096 Bytes free"));
  EXPECT_EQ(rowText(16), kBlank);
  EXPECT_EQ(rowText(21), kRule);
  EXPECT_TRUE(listed);
}

TEST_F(HostFileSelectionTest, NoMatchingFileShowsTheErrorOnRow14AndCancels) {
  for (const char* extension : {".PCX", ".LBL", ".IMG"}) {
    const bool listed = showHostFiles(console, fs, extension);
    // extension + 1 skips the dot, so ".PCX" gives "No PCX Files Found".
    EXPECT_EQ(rowText(14), centered("<ERROR - No " + std::string(extension + 1) + " Files Found>"));
    EXPECT_EQ(rowText(15), kBlank);
    EXPECT_FALSE(listed);
  }
}

// The directory fails twice. The x is ignored, r brings the second failure and R the third
// attempt, which succeeds; both letter cases must therefore work.
TEST_F(HostFileSelectionTest, TheListIsShownAgainOnRWhenTheDriveWasNotReady) {
  writeFile("DEMO.PCX", "x");
  fs.directoryFailure = {ENOMEDIUM, 2};
  atFirstWait(13, 15, {"x", "r", "R"});
  const bool listed = showHostFiles(console, fs, ".PCX");
  ASSERT_EQ(seenRows.size(), 3u);
  EXPECT_EQ(seenRows[0], centered("<ERROR - Drive Not Ready>"));
  EXPECT_EQ(seenRows[1], centered("Press R to retry, Q to quit"));
  EXPECT_EQ(seenRows[2], kBlank);
  EXPECT_EQ(rowText(14), padded("DEMO    .PCX"));
  EXPECT_TRUE(listed);
  EXPECT_FALSE(terminal.keysLeft());
}

// A condition raised while a selection trap handles one is beyond every trap: here the
// keyboard fails while the notice waits for R or Q, in the file list and in the entry.
TEST_F(HostFileSelectionTest, AFailureWhileATrapHandlesOneIsUntrapped) {
  writeFile("DEMO.PCX", "x");
  fs.directoryFailure = InjectingFileSystem::always(ENOMEDIUM);
  fs.openFailure = InjectingFileSystem::always(ENOMEDIUM);
  const std::function<void()> steps[] = {[this] { showHostFiles(console, fs, ".PCX"); },
                                         [this] {
                                           terminal.typeText("demo\r");
                                           enterFileName(console, hostFile, ".PCX");
                                         }};
  for (const auto& step : steps) {
    waits = 0;
    // The name is typed ahead, so the first wait already falls inside the notice. It passes
    // without a key, and the next one throws from there.
    terminal.onWait = [this] {
      if (waits++ > 0) throw ErrorCondition(Condition::deviceIoError);
    };
    try {
      step();
      FAIL() << "the failure in the trap was swallowed";
    } catch (const UntrappedCondition& untrapped) {
      EXPECT_EQ(untrapped.condition.condition(), Condition::deviceIoError);
    }
  }
}

TEST_F(HostFileSelectionTest, TheListIsCancelledOnQWhenTheDriveIsNotReady) {
  fs.directoryFailure = InjectingFileSystem::always(ENOMEDIUM);
  atFirstWait(13, 14, {"a", "\r", "q"});
  const bool listed = showHostFiles(console, fs, ".PCX");
  EXPECT_EQ(seenRows[0], centered("<ERROR - Drive Not Ready>"));
  // Quitting blanks the rows between the rules but leaves the upper rule standing.
  for (int row = 13; row <= 20; ++row) EXPECT_EQ(rowText(row), kBlank) << "row " << row;
  EXPECT_EQ(rowText(12), kRule);
  EXPECT_FALSE(listed);
}

// The automatic second attempt succeeds and paints the list, yet the result is false. A caller
// must go by the result and not by what is on the screen.
TEST_F(HostFileSelectionTest, AnyOtherListFailureIsTriedOnceMoreAndCancels) {
  writeFile("DEMO.PCX", "x");
  fs.directoryFailure = InjectingFileSystem::once(EIO);
  const bool listed = showHostFiles(console, fs, ".PCX");
  EXPECT_EQ(rowText(14), padded("DEMO    .PCX"));
  EXPECT_FALSE(listed);
}

TEST_F(HostFileSelectionTest, ASecondOtherListFailureReachesTheProgramWideTrap) {
  writeFile("DEMO.PCX", "x");
  fs.directoryFailure = InjectingFileSystem::always(EIO);
  try {
    showHostFiles(console, fs, ".PCX");
    FAIL() << "the second failure was swallowed";
  } catch (const ErrorCondition& condition) {
    // EIO surfaces as condition 57, and as a plain ErrorCondition because it leaves the list
    // function instead of failing inside the notice.
    EXPECT_EQ(condition.number(), 57);
  }
}

TEST_F(HostFileSelectionTest, AnExistingFileIsLeftOpenForTheCaller) {
  writeFile("demo.pcx", "picture");
  // Enter is held back until the first wait, so the recorded rows show the box with the name in it
  // before the entry ends.
  atFirstWait(22, 24, {"\r"});
  terminal.typeText("demo");
  // Leftover text in rows 22 to 24 must be gone afterwards too, which the last loop checks.
  console.setViewport(22, 24);
  console.write("junk");
  const std::optional<std::string> name = enterFileName(console, hostFile, ".PCX");
  EXPECT_EQ(seenRows[1].substr(19, 14), "Enter Filename");
  EXPECT_EQ(seenRows[1].substr(45, 12), "\xBA DEMO     \xBA");
  EXPECT_EQ(name, "DEMO");
  EXPECT_TRUE(hostFile.isOpen());
  for (int row = 22; row <= 24; ++row) EXPECT_EQ(rowText(row), kBlank) << "row " << row;
}

TEST_F(HostFileSelectionTest, EscCancelsWithNothingOpen) {
  terminal.type("\x1b");
  const std::optional<std::string> name = enterFileName(console, hostFile, ".PCX");
  EXPECT_FALSE(name.has_value());
  EXPECT_FALSE(hostFile.isOpen());
}

TEST_F(HostFileSelectionTest, BadNamesShowTheirMessageForOneSecondThenAskAgainEmpty) {
  writeFile("A.PCX", "x");
  struct Case {
    std::vector<KeyText> name;
    std::string typedAhead;  // after the name, before the message: dropped
    std::string message;
  };
  // In the third case the eighth character, e, ends the entry without Enter. What follows must be
  // dropped: "ttersofa" would be a second missing name and the Esc would cancel. In the fourth,
  // "b\r" would likewise cost another message. The byte \x02 is what makes a name invalid here.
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
    const std::optional<std::string> name = enterFileName(console, hostFile, ".PCX");
    EXPECT_FALSE(terminal.keysLeft());
    ASSERT_EQ(seenRows.size(), 3u);
    EXPECT_EQ(seenRows[0], kBlank);
    EXPECT_EQ(seenRows[1], centered(c.message));
    EXPECT_GE(elapsed(), 1.0);
    // The upper limit proves that one message was shown, since a second would bring the time to
    // two seconds.
    EXPECT_LT(elapsed(), 1.5);
    EXPECT_EQ(name, "A");
    EXPECT_TRUE(hostFile.isOpen());
    // Opening on a channel that is already open raises a condition, so the file has to be closed
    // before the next case.
    hostFile.closeChannel();
  }
}

TEST_F(HostFileSelectionTest, AMissingFileThenEscLeavesCancelled) {
  terminal.typeText("nope\r");
  // An Esc typed earlier would be dropped with the other keys typed ahead, so it has to come after
  // the message.
  afterTheMessage("\x1b");
  const std::optional<std::string> name = enterFileName(console, hostFile, ".PCX");
  EXPECT_GE(elapsed(), 1.0);
  EXPECT_FALSE(name.has_value());
  EXPECT_FALSE(hostFile.isOpen());
}

TEST_F(HostFileSelectionTest, TheExistenceTestIsRepeatedOnRWhenTheDriveWasNotReady) {
  writeFile("DEMO.PCX", "x");
  // Three failures need three retries: x is ignored, then r, R and r lead to the fourth attempt,
  // which opens the file.
  fs.openFailure = {ENOMEDIUM, 3};
  terminal.typeText("demo\r");
  atFirstWait(22, 24, {"x", "r", "R", "r"});
  const std::optional<std::string> name = enterFileName(console, hostFile, ".PCX");
  EXPECT_EQ(seenRows[0], centered("<ERROR - Drive Not Ready>"));
  EXPECT_EQ(seenRows[1], centered("Press R to retry, Q to quit"));
  EXPECT_TRUE(hostFile.isOpen());
  EXPECT_EQ(name, "DEMO");
  EXPECT_FALSE(terminal.keysLeft());
  for (int row = 22; row <= 24; ++row) EXPECT_EQ(rowText(row), kBlank) << "row " << row;
}

// The file exists, but quitting must still give no name and leave nothing open.
TEST_F(HostFileSelectionTest, TheFileNameIsCancelledOnQWhenTheDriveIsNotReady) {
  writeFile("DEMO.PCX", "x");
  fs.openFailure = InjectingFileSystem::always(ENOMEDIUM);
  terminal.typeText("demo\r");
  atFirstWait(22, 24, {"Q"});
  const std::optional<std::string> name = enterFileName(console, hostFile, ".PCX");
  EXPECT_FALSE(name.has_value());
  EXPECT_FALSE(hostFile.isOpen());
  for (int row = 22; row <= 24; ++row) EXPECT_EQ(rowText(row), kBlank) << "row " << row;
}

TEST_F(HostFileSelectionTest, AnyOtherFileNameFailureAsksAgainAtOnce) {
  writeFile("DEMO.PCX", "x");
  hostFile.openFile("DEMO.PCX", FileMode::reading);  // the next open raises 55
  terminal.typeText("demo\r");
  terminal.type("\x1b");
  const std::optional<std::string> name = enterFileName(console, hostFile, ".PCX");
  // With no message there is no dropping of keys either, so the Esc typed ahead cancels the second
  // entry. The exact comparison relies on the fixture's clock standing still.
  EXPECT_EQ(elapsed(), 0.0);  // no message was shown
  EXPECT_FALSE(name.has_value());
}

TEST_F(HostFileSelectionTest, TheLabelFormatNameTakesSixteenCharactersWithSpaces) {
  atFirstWait(14, 16, {"\r"});
  terminal.typeText("my fmt");
  std::optional<std::string> name = enterLabelFormatName(console);
  EXPECT_EQ(seenRows[0].substr(49, 24), "Enter Label Format Name:");
  // The box is 20 wide: two bars, a space on each side and the 16-character field. The returned
  // name comes without the padding.
  EXPECT_EQ(seenRows[2].substr(54, 20), "\xBA MY FMT           \xBA");
  EXPECT_EQ(name, "MY FMT");
  EXPECT_EQ(rowText(14), kBlank);
  EXPECT_EQ(rowText(16), kBlank);

  // Seventeen letters: the sixteenth, p, ends the entry without Enter and q stays in the keyboard
  // buffer.
  terminal.typeText("abcdefghijklmnopq");
  name = enterLabelFormatName(console);
  EXPECT_EQ(name, "ABCDEFGHIJKLMNOP");
  EXPECT_TRUE(terminal.keysLeft());

  // Takes the leftover q, so that Esc is the first key the next entry sees.
  terminal.readKey();
  terminal.type("\x1b");
  name = enterLabelFormatName(console);
  EXPECT_FALSE(name.has_value());
}

}  // namespace
}  // namespace vostra
