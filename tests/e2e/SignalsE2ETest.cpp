// Termination requests from outside: the program ends with 128 + the signal and leaves
// the terminal as it found it.

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "FirstScreen.h"
#include "Harness.h"

namespace vostra::e2e {
namespace {

class TerminationE2E : public testing::TestWithParam<int> {};

// Sends `sig` and expects the program to end with 128 + sig, its terminal as it found it.
void expectEndsRestored(UtilProcess& util, int sig) {
  util.signal(sig);
  auto status = util.waitExit();
  ASSERT_TRUE(status) << "still running after signal " << sig << "\n" << util.dump();
  EXPECT_EQ(*status, ExitStatus::exitedWith(128 + sig));
  EXPECT_TRUE(sameLineModes(util.modeBefore(), util.modeNow()))
      << "before: " << describeLineModes(util.modeBefore()) << "\nafter:  " << describeLineModes(util.modeNow());
  EXPECT_TRUE(util.screen().cursorVisible());
  EXPECT_FALSE(util.screen().altScreen());
}

TEST_P(TerminationE2E, RestoresTheTerminalAndEnds) {
  const int sig = GetParam();
  UtilProcess util;
  ASSERT_TRUE(waitForMainMenu(util)) << util.dump();
  ASSERT_FALSE(sameLineModes(util.modeBefore(), util.modeNow())) << "the program never set its raw mode";

  expectEndsRestored(util, sig);
}

// The same request in the middle of an activity: setup mode with a sub-menu open.
TEST_P(TerminationE2E, InsideASubMenuRestoresTheTerminalToo) {
  const int sig = GetParam();
  UtilProcess util;
  ASSERT_TRUE(waitForMainMenu(util)) << util.dump();
  util.keyDown();
  util.keyDown();
  util.keyEnter();
  ASSERT_TRUE(util.waitForText(8, "SETUP MENU")) << util.dump();
  util.keyEnter();
  ASSERT_TRUE(util.waitForText(14, "BAUD RATE")) << util.dump();

  expectEndsRestored(util, sig);
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationE2E, testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
}  // namespace vostra::e2e
