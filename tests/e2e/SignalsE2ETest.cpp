// Requests from outside: termination ends the program with 128 + the signal and leaves
// the terminal as it found it; a stop request leaves the screen as it was.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <string_view>
#include <vector>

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

// A stop request from outside gives the terminal back as on exit (the normal screen)
// and takes it again with the whole picture painted anew; a continue after a stop the
// program could not see (SIGSTOP), or on its own, repaints in full too. Run in a
// session of its own the program is not stopped by SIGTSTP at all (an orphaned process
// group ignores it), so the giving back and taking again follow at once; under a shell
// with job control see TmuxStopE2ETest.
TEST(StopE2E, AfterAStopRequestTheWholeScreenIsPaintedAgain) {
  struct Step {
    std::vector<int> signals;
    bool givesBack;  // the normal screen comes back before the picture does
    bool shellTakesTheLine = false;  // between the signals the line is set cooked again
  };
  const Step steps[] = {{{SIGTSTP}, true}, {{SIGSTOP, SIGCONT}, false, true}, {{SIGCONT}, false}};
  UtilProcess util;
  ASSERT_TRUE(waitForMainMenu(util)) << util.dump();
  util.settle(std::chrono::milliseconds(100));
  const std::string before = util.dump();
  for (const Step& step : steps) {
    const std::size_t mark = util.output().size();
    for (int signal : step.signals) {
      util.signal(signal);
      if (step.shellTakesTheLine && signal == SIGSTOP) util.setMode(util.modeBefore());
    }
    const std::string name = sigabbrev_np(step.signals.front());
    auto since = [&] { return std::string_view(util.output()).substr(mark); };
    EXPECT_TRUE(util.waitUntil([&] { return since().find(kTitle) != std::string_view::npos; }))
        << name << ": no full repaint\n" << util.dump();
    const std::size_t leave = since().find("\x1b[?1049l"), enter = since().find("\x1b[?1049h");
    if (step.givesBack) {
      EXPECT_TRUE(leave != std::string_view::npos && enter != std::string_view::npos && leave < enter) << name;
    }
    EXPECT_TRUE(util.waitUntil([&] { return util.dump() == before; })) << name << "\n" << util.dump();
    EXPECT_EQ(util.modeNow().c_lflag & (ICANON | ECHO | ISIG), 0u) << name << ": " << describeLineModes(util.modeNow());
  }
  util.keyEsc();
  ASSERT_TRUE(util.waitForText(7, "EXIT PROGRAM")) << util.dump();
  util.keyEnter();
  EXPECT_EQ(util.waitExit(), ExitStatus::exitedWith(0));
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationE2E, testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
}  // namespace vostra::e2e
