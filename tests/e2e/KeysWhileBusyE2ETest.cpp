// Keys typed while the program is not waiting for them: during the trap's 2-second pause
// after a line error, and in terminal mode while bytes stream in. The keys are taken as
// they come and act afterwards, each as the key it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "FaultE2ETest.h"

namespace vostra::e2e {
namespace {

using namespace fault;
using Clock = std::chrono::steady_clock;

class KeysWhileBusyE2E : public testing::Test {
 protected:
  KeysWhileBusyE2E() : util(options()) { util.alsoDrain(line); }

  UtilProcess::Options options() {
    UtilProcess::Options o;
    o.environment.push_back(line.environment());
    o.workingDirectory = directory.path().string();
    return o;
  }

  // Terminal mode, then a hang-up of the line: the trap shows the line error and pauses
  // 2 seconds before the restart.
  void startTheTrapsPause() {
    ASSERT_TRUE(enterTerminalMode(util));
    line.hangUp();
    ASSERT_TRUE(waitForTrap(util, kDeviceIoError)) << util.dump();
  }
  // The keys came during the pause: the trap's picture still stands.
  void expectStillPausing() {
    util.settle(std::chrono::milliseconds(0));
    EXPECT_TRUE(trapPicture(util, {std::string(kDeviceIoError)})) << "the pause ended before the keys\n" << util.dump();
  }

  ScratchDirectory directory;
  PrinterPty line;
  UtilProcess util;
};

// Typed apart, Esc and Enter are two keys however late the program reads them: after the
// restart Esc opens the exit prompt and Enter takes its Yes. Read together as they stood
// in the terminal, they would be one Alt+Enter, which does nothing.
TEST_F(KeysWhileBusyE2E, EscThenEnterDuringTheTrapsPauseActAsTwoKeysAfterTheRestart) {
  startTheTrapsPause();
  util.keyEsc();  // the next key follows after the escape delay
  util.keyEnter();
  expectStillPausing();
  auto status = util.waitExit();
  ASSERT_TRUE(status) << "the program is still running: the two keys were taken as one\n" << util.dump();
  EXPECT_EQ(*status, ExitStatus::exitedWith(0));
  EXPECT_TRUE(terminalRestored(util));
}

// The bytes of one key that reach the program apart (but within the escape delay) during
// the pause are still that key: Down moves the main menu's highlight after the restart.
TEST_F(KeysWhileBusyE2E, AKeyWhoseBytesArriveApartDuringTheTrapsPauseIsStillOneKey) {
  startTheTrapsPause();
  util.typeSplit("\x1b", std::chrono::milliseconds(8), "[B");
  expectStillPausing();
  ASSERT_TRUE(waitForMainMenu(util, 2)) << util.dump();
  util.settle();
  EXPECT_TRUE(waitForMainMenu(util, 2)) << "Esc and the rest would have opened the exit prompt\n" << util.dump();
  EXPECT_TRUE(util.running());
}

// While bytes stream in at 1,920 B/s the loop sleeps up to 40 ms between its looks at the
// line; a key ends that sleep, goes out at once, and its echo is painted as soon as the
// 20 ms paint interval allows. The figures are key_bench's; here only what cannot flake
// on a loaded machine: every key reaches the line in order and is echoed in its place,
// and the quickest echo beats the loop's pause, which without the prompt paint held
// every echo.
TEST_F(KeysWhileBusyE2E, KeysTypedWhileBytesStreamAreEchoedWithoutWaitingForThePause) {
  ASSERT_TRUE(enterTerminalMode(util));
  std::atomic<bool> streaming{true};
  std::thread printer([&] {
    const auto begin = Clock::now();
    for (long burst = 0; streaming; ++burst) {
      std::this_thread::sleep_until(begin + std::chrono::microseconds(8'333) * burst);  // 16 bytes each
      line.sendWhatFits("0123456789012345");
    }
  });
  const std::string keys = "klmnopqrs";
  std::vector<double> echoMs;
  bool allEchoed = true;
  util.settle(std::chrono::milliseconds(300));  // the loop paces its looks by now
  for (std::size_t i = 0; i < keys.size() && allEchoed; ++i) {
    const int column = 3 + static_cast<int>(i);
    const auto typed = Clock::now();
    util.type(std::string(1, keys[i]));
    allEchoed = util.waitUntil([&] { return util.text(5, column, column) == std::string(1, keys[i]); },
                               std::chrono::milliseconds(5000));
    echoMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - typed).count());
    util.settle(std::chrono::milliseconds(37 + 13 * static_cast<int>(i % 4)));  // other phases of the pause
  }
  streaming = false;
  printer.join();

  ASSERT_TRUE(allEchoed) << util.dump();
  EXPECT_TRUE(line.waitForBytes(keys)) << line.received();
  EXPECT_EQ(line.received(), keys);
  EXPECT_TRUE(util.row(9).find("30 31 32") != std::string::npos) << "the stream shows in the panel\n" << util.dump();
  EXPECT_LT(*std::min_element(echoMs.begin(), echoMs.end()), 30.0)
      << "no echo came before the loop's 40 ms pause had passed";
}

}  // namespace
}  // namespace vostra::e2e
