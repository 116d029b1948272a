// The first screen, leaving the program, keys that mean nothing, the command line and a
// terminal too small for the picture: the real binary in a pseudo-terminal.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "FirstScreen.h"
#include "Harness.h"

namespace vostra::e2e {
namespace {

// The exit confirmation: box rows 6 to 11 at column 41, "Yes" (item 2, row 10) highlighted.
bool waitForExitConfirmation(UtilProcess& util) {
  return util.waitUntil([&] {
    return util.text(7, 41, 62) == utf8FromCp437("\xBA    EXIT PROGRAM    \xBA") &&
           util.text(10, 43, 60) == "       Yes        " && isInverse(util.cell(10, 43)) &&
           isNormal(util.cell(9, 43));
  });
}

TEST(StartupE2E, FirstScreenCellByCell) {
  UtilProcess util;
  ASSERT_TRUE(waitForMainMenu(util)) << util.dump();
  const VtermGrid& screen = util.screen();

  EXPECT_TRUE(regionReads(screen, 1, firstScreenPicture()));

  EXPECT_TRUE(inverseExactly(screen, 1, 12, 68));
  EXPECT_TRUE(inverseExactly(screen, 25, 2, 77));
  EXPECT_TRUE(inverseExactly(screen, 4, 32, 49));  // "     MAIN MENU    "
  EXPECT_TRUE(inverseExactly(screen, 6, 32, 49));  // " Flash Programming"
  EXPECT_TRUE(spanIs(screen, 7, 1, 80, false));
  EXPECT_TRUE(spanIs(screen, 8, 1, 80, false));

  // Nothing hides the cursor before a text field does: it stands where the box's bottom
  // border left it.
  EXPECT_TRUE(screen.cursorVisible());
  EXPECT_EQ(screen.cursorRow(), 9);
  EXPECT_EQ(screen.cursorColumn(), 52);
}

TEST(StartupE2E, EscThenEnterEndsWithStatusZeroAndTheTerminalRestored) {
  UtilProcess util;
  ASSERT_TRUE(waitForMainMenu(util)) << util.dump();
  util.keyEsc();
  ASSERT_TRUE(waitForExitConfirmation(util)) << util.dump();
  util.keyEnter();

  auto status = util.waitExit();
  ASSERT_TRUE(status) << "still running\n" << util.dump();
  EXPECT_EQ(*status, ExitStatus::exitedWith(0));
  EXPECT_TRUE(screenBlank(util.screen()));
  EXPECT_TRUE(sameLineModes(util.modeBefore(), util.modeNow()))
      << "before: " << describeLineModes(util.modeBefore()) << "\nafter:  " << describeLineModes(util.modeNow());
  EXPECT_TRUE(util.screen().cursorVisible());
  EXPECT_FALSE(util.screen().altScreen());
}

// Ways of not confirming the exit; each must bring back the main menu on item 1,
// whatever item was highlighted when Esc was pressed.
struct Refusal {
  const char* name;
  int downsBeforeEsc;
  std::function<void(UtilProcess&)> answer;
  // GoogleTest would otherwise print the raw bytes, padding included.
  friend void PrintTo(const Refusal& refusal, std::ostream* os) { *os << refusal.name; }
};

class ExitRefusedE2E : public testing::TestWithParam<Refusal> {};

TEST_P(ExitRefusedE2E, ReturnsToTheMainMenuOnItemOne) {
  UtilProcess util;
  ASSERT_TRUE(waitForMainMenu(util)) << util.dump();
  for (int i = 0; i < GetParam().downsBeforeEsc; ++i) util.keyDown();
  ASSERT_TRUE(waitForMainMenu(util, 1 + GetParam().downsBeforeEsc)) << util.dump();
  util.keyEsc();
  ASSERT_TRUE(waitForExitConfirmation(util)) << util.dump();
  GetParam().answer(util);

  ASSERT_TRUE(util.waitUntil([&] { return util.row(10).find("Yes") == std::string::npos; })) << util.dump();
  ASSERT_TRUE(waitForMainMenu(util, 1)) << util.dump();
  for (int row : {10, 11}) EXPECT_TRUE(rowReads(util.screen(), row, "")) << "row " << row;
  EXPECT_TRUE(rowReads(util.screen(), 25, " " + statusLine()));
  EXPECT_TRUE(util.running());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ExitRefusedE2E,
    testing::Values(Refusal{"EscOnYes", 0, [](UtilProcess& u) { u.keyEsc(); }},
                    Refusal{"NoAfterMovingToSetup", 2,
                            [](UtilProcess& u) {
                              u.keyUp();
                              u.keyEnter();
                            }},
                    Refusal{"EscAfterMovingToTerminal", 1, [](UtilProcess& u) { u.keyEsc(); }}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// Keys the main menu has no use for. After them, one Down must land on item 2: the
// program is alive, still reading keys, and none of them moved the highlight.
struct Ignored {
  const char* name;
  std::function<void(UtilProcess&)> press;
};

class IgnoredKeysE2E : public testing::TestWithParam<Ignored> {};

TEST_P(IgnoredKeysE2E, ChangeNothingInTheMainMenu) {
  UtilProcess util;
  ASSERT_TRUE(waitForMainMenu(util)) << util.dump();
  GetParam().press(util);
  util.keyDown();
  ASSERT_TRUE(waitForMainMenu(util, 2)) << util.dump();
  util.settle();  // anything the keys might still do would show by now
  EXPECT_TRUE(mainMenuShows(util.screen(), 2));
  EXPECT_TRUE(rowReads(util.screen(), 1, std::string(11, ' ') + std::string(kTitle)));
  EXPECT_TRUE(rowReads(util.screen(), 25, " " + statusLine()));
  for (int row : {10, 11, 12, 24}) EXPECT_TRUE(rowReads(util.screen(), row, "")) << "row " << row;
  EXPECT_TRUE(util.running());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, IgnoredKeysE2E,
    testing::Values(Ignored{"F5", [](UtilProcess& u) { u.keyFunction(5); }},
                    Ignored{"CtrlC", [](UtilProcess& u) { u.keyCtrl('c'); }},
                    Ignored{"CtrlZSQ",
                            [](UtilProcess& u) {
                              u.keyCtrl('z');
                              u.keyCtrl('s');
                              u.keyCtrl('q');
                            }},
                    Ignored{"Letters", [](UtilProcess& u) { u.type("abcXYZ q1 "); }},
                    Ignored{"LeftRightHomeEnd",
                            [](UtilProcess& u) {
                              u.keyLeft();
                              u.keyRight();
                              u.key(VTERM_KEY_HOME);
                              u.key(VTERM_KEY_END);
                              u.key(VTERM_KEY_PAGEDOWN);
                            }},
                    Ignored{"AltLetter", [](UtilProcess& u) { u.keyAlt('x'); }},
                    Ignored{"UnknownSequence", [](UtilProcess& u) { u.type("\x1b[99~\x1b[1;9Z"); }}),
    [](const testing::TestParamInfo<Ignored>& info) { return std::string(info.param.name); });

TEST(ArgumentsE2E, HelpPrintsUsageAndExitsZero) {
  CapturedRun run = runCaptured(VOSTRA_UTIL_PATH, {"--help"});
  EXPECT_EQ(run.status, ExitStatus::exitedWith(0));
  EXPECT_NE(run.out.find("vostra-util"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("--version"), std::string::npos) << run.out;
  EXPECT_EQ(run.err, "");
}

TEST(ArgumentsE2E, VersionPrintsTheVersionAndExitsZero) {
  CapturedRun run = runCaptured(VOSTRA_UTIL_PATH, {"--version"});
  EXPECT_EQ(run.status, ExitStatus::exitedWith(0));
  EXPECT_NE(run.out.find(VOSTRA_VERSION), std::string::npos) << run.out;
  EXPECT_EQ(run.err, "");
}

TEST(ArgumentsE2E, AnythingElsePrintsTheUsageOnStandardErrorAndExitsTwo) {
  const std::string usage = runCaptured(VOSTRA_UTIL_PATH, {"--help"}).out;
  ASSERT_FALSE(usage.empty());
  const std::string usageFirstLine = usage.substr(0, usage.find('\n'));
  struct Case {
    std::vector<std::string> arguments;
    std::string firstLine;  // names the argument that makes the command line bad
  };
  const Case cases[] = {
      {{"--bogus"}, "vostra-util: unknown argument '--bogus'"},
      {{"COM2:"}, "vostra-util: unknown argument 'COM2:'"},
      {{"-h"}, "vostra-util: unknown argument '-h'"},
      {{""}, "vostra-util: unknown argument ''"},
      {{"--help", "--bogus"}, "vostra-util: unexpected argument '--bogus' after '--help'"},
  };
  for (const Case& c : cases) {
    CapturedRun run = runCaptured(VOSTRA_UTIL_PATH, c.arguments);
    EXPECT_EQ(run.status, ExitStatus::exitedWith(2)) << c.firstLine;
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.firstLine) << run.err;
    EXPECT_NE(run.err.find(usageFirstLine), std::string::npos) << c.firstLine << ": " << run.err;
    EXPECT_EQ(run.out, "") << c.firstLine;
  }
}

TEST(TerminalSizeE2E, TooSmallShowsTheNoticeAndResizingBackShowsThePicture) {
  UtilProcess util;
  ASSERT_TRUE(waitForMainMenu(util)) << util.dump();

  util.resize(20, 60);
  auto anyRow = [&](std::string_view text) {
    for (int r = 1; r <= util.screen().rows(); ++r)
      if (util.row(r).find(text) != std::string::npos) return true;
    return false;
  };
  // The notice names the needed size and the actual one.
  ASSERT_TRUE(util.waitUntil([&] { return anyRow("80 x 25") && anyRow("60 x 20"); })) << util.dump();

  // The program goes on underneath: a key typed now moves the highlight.
  util.keyDown();
  util.settle();
  for (std::string_view piece : {"KORVANE", "MAIN MENU", "Flash", "COM1:", "\u2550\u2550"})
    EXPECT_FALSE(anyRow(piece)) << "a piece of the picture shows beside the notice\n" << util.dump();

  util.resize(25, 80);
  ASSERT_TRUE(waitForMainMenu(util, 2)) << util.dump();
  EXPECT_TRUE(regionReads(util.screen(), 1, firstScreenPicture()));
  EXPECT_TRUE(inverseExactly(util.screen(), 1, 12, 68));
  EXPECT_TRUE(inverseExactly(util.screen(), 25, 2, 77));

}

// The size is the terminal's own: LINES and COLUMNS left over in the environment (a
// shell exports them after a resize) neither shrink the picture nor bring the notice.
TEST(TerminalSizeE2E, ExportedLinesAndColumnsDoNotCount) {
  struct Case {
    const char* lines;
    const char* columns;
  };
  for (const Case& c : {Case{"24", "80"}, Case{"25", "40"}, Case{"10", "20"}}) {
    UtilProcess::Options options;
    options.environment = {{"LINES", c.lines}, {"COLUMNS", c.columns}};
    UtilProcess util(options);
    ASSERT_TRUE(waitForMainMenu(util)) << "LINES=" << c.lines << " COLUMNS=" << c.columns << "\n" << util.dump();
    EXPECT_TRUE(regionReads(util.screen(), 1, firstScreenPicture())) << "LINES=" << c.lines;
    EXPECT_EQ(util.output().find("needs a terminal"), std::string::npos) << "LINES=" << c.lines;
  }
}

// While the program runs its terminal is in the program's own raw mode: Ctrl+C, Ctrl+Z,
// Ctrl+S and Ctrl+Q are keys, Enter stays CR, nothing echoes, and the bytes of a cursor
// address go out as written.
TEST(RawModeE2E, WhileRunningBytesArriveAsTypedAndGoOutUntranslated) {
  UtilProcess util;
  ASSERT_TRUE(waitForMainMenu(util)) << util.dump();
  const termios mode = util.modeNow();
  EXPECT_EQ(mode.c_lflag & (ISIG | ICANON | ECHO | IEXTEN), 0u) << describeLineModes(mode);
  EXPECT_EQ(mode.c_iflag & (ICRNL | IXON | IXOFF | ISTRIP), 0u) << describeLineModes(mode);
  EXPECT_EQ(mode.c_oflag & OPOST, 0u) << describeLineModes(mode);
  EXPECT_EQ(mode.c_cc[VMIN], 1) << describeLineModes(mode);
}

// Outside a UTF-8 locale the frames are drawn in the terminal's line-drawing set, and a
// key still moves the highlight.
TEST(LocaleE2E, WithoutUtf8TheMenuIsDrawnInLinesAndFollowsTheKeys) {
  UtilProcess::Options options;
  options.environment.push_back({"LANG", "C"});
  UtilProcess util(options);
  ASSERT_TRUE(util.waitForText(4, "MAIN MENU")) << util.dump();
  ASSERT_TRUE(util.waitForText(25, "[COM1:9600,N,8,1]")) << util.dump();
  EXPECT_EQ(util.text(3, 30, 31), "\u250C\u2500") << util.dump();  // the double corner as a single one
  EXPECT_TRUE(isInverse(util.cell(6, 32)));
  util.keyDown();
  EXPECT_TRUE(util.waitUntil([&] { return isInverse(util.cell(7, 32)) && isNormal(util.cell(6, 32)); })) << util.dump();
}

}  // namespace
}  // namespace vostra::e2e
