// Keys typed while the program is not waiting for them: during the trap's 2-second pause
// after a line error. The keys are taken as they come and act afterwards, each as the key
// it was.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "FaultE2ETest.h"

namespace vostra::e2e {
namespace {

using namespace fault;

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

}  // namespace
}  // namespace vostra::e2e
