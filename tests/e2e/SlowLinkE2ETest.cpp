// Keys as they reach the program over a slow link: an arrow key whose bytes arrive apart,
// read with the escape delay that ESCDELAY sets, and a paste into the file name field,
// whose letters after a refused name are dropped so that Esc acts at once.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "FirstScreen.h"
#include "FlashScenario.h"
#include "Harness.h"

namespace vostra::e2e {
namespace {

struct SplitArrow {
  const char* name;
  std::optional<std::string> escDelay;  // empty: ESCDELAY unset
  int gapMs;                            // between the ESC and "[B"
  bool arrow;                           // read as Down; otherwise as Esc, then "[" and "B"
  friend void PrintTo(const SplitArrow& c, std::ostream* os) { *os << c.name; }
};

class SplitArrowE2E : public testing::TestWithParam<SplitArrow> {};

bool exitConfirmationShown(const UtilProcess& util) {
  return util.text(7, 41, 62) == utf8FromCp437("\xBA    EXIT PROGRAM    \xBA");
}

// Down moves the highlight of the main menu to item 2; Esc opens EXIT PROGRAM.
TEST_P(SplitArrowE2E, TheEscapeDelayDecidesWhetherTheArrowSurvives) {
  const SplitArrow& c = GetParam();
  UtilProcess::Options options;
  if (c.escDelay) options.environment.emplace_back("ESCDELAY", *c.escDelay);
  UtilProcess util(options);
  ASSERT_TRUE(waitForMainMenu(util)) << util.dump();

  util.typeSplit("\x1b", milliseconds(c.gapMs), "[B");
  if (c.arrow) {
    ASSERT_TRUE(waitForMainMenu(util, 2)) << util.dump();
    util.settle();
    EXPECT_TRUE(mainMenuShows(util.screen(), 2));
    EXPECT_FALSE(exitConfirmationShown(util)) << util.dump();
  } else {
    ASSERT_TRUE(util.waitUntil([&] { return exitConfirmationShown(util); })) << util.dump();
  }
  EXPECT_TRUE(util.running());
}

INSTANTIATE_TEST_SUITE_P(
    Delays, SplitArrowE2E,
    testing::Values(SplitArrow{"Forty_ms_apart_with_ESCDELAY_100", "100", 40, true},
                    SplitArrow{"Four_hundred_ms_apart_with_ESCDELAY_2000", "2000", 400, true},
                    SplitArrow{"Four_hundred_ms_apart_with_ESCDELAY_100", "100", 400, false},
                    SplitArrow{"Three_hundred_ms_apart_by_default", std::nullopt, 300, false},
                    SplitArrow{"Three_hundred_ms_apart_with_an_ignored_ESCDELAY", "slow", 300, false}),
    [](const testing::TestParamInfo<SplitArrow>& info) { return std::string(info.param.name); });

class PastedNameE2E : public FlashScenario {};

// Without the letters typed ahead dropped, 400 letters would be 50 names refused one
// second each, with Esc answered only after them all.
TEST_F(PastedNameE2E, EscAfterAPasteIntoTheFileNameFieldActsAtOnce) {
  dir.write("SHIP1.LBL", "\x02L\r\nE\r\n");
  openFlashMenu();
  openDownloadMenu();
  chooseDownload(1);
  std::string paste;
  for (int i = 0; i < 400; ++i) paste += static_cast<char>('a' + i % 26);
  util->type(paste);
  ASSERT_TRUE(util->waitForText(23, "<ERROR - File Not Found>")) << util->dump();
  ASSERT_TRUE(util->waitForTextAt(23, 20, "Enter Filename")) << util->dump();

  util->keyEsc();
  ASSERT_TRUE(util->waitUntil(
      [&] {
        for (int row = 12; row <= 24; ++row)
          if (util->row(row) != std::string(80, ' ')) return false;
        return downloadMenuShows(1);
      },
      milliseconds(5000)))
      << util->dump();
  util->settle();
  EXPECT_TRUE(downloadMenuShows(1)) << util->dump();
  EXPECT_EQ(received(), "") << "nothing reached the printer";
}

}  // namespace
}  // namespace vostra::e2e
