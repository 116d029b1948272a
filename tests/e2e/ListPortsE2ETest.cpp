// vostra-util --list-ports on the real binary: where COM1: and COM2: lead and whether
// each opens, including a port that the utility itself holds in terminal mode.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "FirstScreen.h"
#include "Harness.h"

namespace vostra::e2e {
namespace {

// VOSTRA_COM1 and VOSTRA_COM2 of this process, which the captured run inherits.
class PortVariables {
 public:
  // The final 1 makes setenv replace a value that is already set, so the paths given here win over
  // whatever the test run inherited.
  PortVariables(const std::string& com1, const std::string& com2) {
    ::setenv("VOSTRA_COM1", com1.c_str(), 1);
    ::setenv("VOSTRA_COM2", com2.c_str(), 1);
  }
  // Unsets both variables instead of putting earlier values back, so code after the scope can't
  // count on a value from before it.
  ~PortVariables() {
    ::unsetenv("VOSTRA_COM1");
    ::unsetenv("VOSTRA_COM2");
  }
  // A copy's destructor would unset the variables while the original is still in scope.
  PortVariables(const PortVariables&) = delete;
  PortVariables& operator=(const PortVariables&) = delete;
};

std::string portLine(const std::string& port, const std::string& path, const std::string& access) {
  // substr(0, 4) drops the colon: "COM1:" with path /dev/pts/3 gives "  COM1: /dev/pts/3 (from
  // VOSTRA_COM1): can be opened". The newlines at both ends make a search match the whole line, so
  // an access text with more words after it fails.
  return "\n  " + port + " " + path + " (from VOSTRA_" + port.substr(0, 4) + "): " + access + "\n";
}

TEST(ListPortsE2E, SaysForEachPortWhetherItOpensAndExitsZero) {
  ScratchDirectory dir;
  PrinterPty printer;
  // This file exists, unlike ABSENT, so the two cases tell a missing path from one that is there
  // but is no serial line.
  dir.write("NOTES.TXT", "not a device");
  struct Case {
    std::string com2;
    std::string access;
  };
  const Case cases[] = {
      {dir.file("ABSENT"), "cannot be opened: missing"},
      {dir.file("NOTES.TXT"), "cannot be opened: not a serial line"},
  };
  for (const Case& c : cases) {
    // Lives for one pass of the loop, so each case sets its own COM2 path before the run starts.
    PortVariables ports(printer.path(), c.com2);
    CapturedRun run = runCaptured(VOSTRA_UTIL_PATH, {"--list-ports"});
    EXPECT_EQ(run.status, ExitStatus::exitedWith(0));
    EXPECT_EQ(run.err, "");
    // rfind from position 0 is a prefix test: the heading must open the output.
    EXPECT_EQ(run.out.rfind("Serial devices:\n", 0), 0u) << run.out;
    EXPECT_NE(run.out.find(portLine("COM1:", printer.path(), "can be opened")), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(portLine("COM2:", c.com2, c.access)), std::string::npos) << run.out;
  }
}

TEST(ListPortsE2E, APortTheUtilityHoldsInTerminalModeIsHeldByAnotherProgram) {
  ScratchDirectory dir;
  PrinterPty printer;
  UtilProcess::Options options;
  options.environment.push_back(printer.environment());
  options.workingDirectory = dir.path().string();
  UtilProcess util(options);
  util.alsoDrain(printer);
  ASSERT_TRUE(waitForMainMenu(util)) << util.dump();
  util.keyDown();
  util.keyEnter();
  // The listing must not start before terminal mode is on screen, or the port might not be held
  // yet.
  ASSERT_TRUE(util.waitForText(2, "<Alt><1> = Transmit <Esc> Character")) << util.dump();

  // The utility is already running with its own environment, so these variables reach only the
  // captured runs below.
  PortVariables ports(printer.path(), dir.file("ABSENT"));
  CapturedRun run = runCaptured(VOSTRA_UTIL_PATH, {"--list-ports"});
  EXPECT_EQ(run.status, ExitStatus::exitedWith(0));
  EXPECT_NE(run.out.find(portLine("COM1:", printer.path(), "cannot be opened: held by another program")),
            std::string::npos)
      << run.out;

  util.keyEsc();
  // Back at the main menu the utility still runs, so the second listing shows that leaving
  // terminal mode is enough to release the port.
  ASSERT_TRUE(waitForMainMenu(util, 2)) << util.dump();
  run = runCaptured(VOSTRA_UTIL_PATH, {"--list-ports"});
  EXPECT_NE(run.out.find(portLine("COM1:", printer.path(), "can be opened")), std::string::npos) << run.out;
}

TEST(ListPortsE2E, WithAnotherArgumentItIsABadCommandLine) {
  CapturedRun run = runCaptured(VOSTRA_UTIL_PATH, {"--list-ports", "COM1:"});
  EXPECT_EQ(run.status, ExitStatus::exitedWith(2));
  // Not even the heading is printed, so the arguments are rejected before any listing output.
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind("vostra-util: unexpected argument 'COM1:' after '--list-ports'\n", 0), 0u) << run.err;
}

}  // namespace
}  // namespace vostra::e2e
