// Terminal mode keeps every byte the driver took while the program could not look: bytes
// that piled up while the program was stopped, and bytes still in the driver when a
// terminating signal came. Both reach LOG.DAT, with no overflow and no restart.

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "FaultE2ETest.h"
#include "Harness.h"

namespace vostra::e2e {
namespace {

using fault::enterTerminalMode;
using fault::logClosing;
using fault::logOpening;
using fault::logRow;
using fault::maskLogTimes;
using fault::switchLoggingOn;

constexpr milliseconds kStep{10};
constexpr std::size_t kBytesPerStep = 10;  // 1,000 bytes a second

// LOG.DAT's data rows for `text`, 18 bytes to a row.
std::string logRows(std::string_view text) {
  std::string rows;
  for (std::size_t at = 0; at < text.size(); at += 18) rows += logRow(text.substr(at, 18));
  return rows;
}

class HeldBytesE2E : public testing::Test {
 protected:
  HeldBytesE2E() : util(options()) { util.alsoDrain(printer); }

  UtilProcess::Options options() {
    UtilProcess::Options o;
    o.environment.push_back(printer.environment());
    o.workingDirectory = directory.path().string();
    return o;
  }
  // The printer streams letters at 1,000 bytes a second for `duration`.
  void stream(milliseconds duration) {
    for (auto left = duration; left > milliseconds(0); left -= kStep) {
      std::string chunk;
      for (std::size_t i = 0; i < kBytesPerStep; ++i) chunk += static_cast<char>('A' + (streamed.size() + i) % 26);
      streamed += chunk;
      printer.send(chunk);
      util.settle(kStep);
    }
  }
  std::string log() { return maskLogTimes(directory.read("LOG.DAT")); }

  ScratchDirectory directory;
  PrinterPty printer;
  UtilProcess util;
  std::string streamed;
};

// Five seconds stopped while 1,000 bytes a second arrive: the kernel holds 5,000 bytes,
// far beyond the 512-byte queue and beyond its own line discipline's 4 KiB, and all of
// them are taken on the continue.
TEST_F(HeldBytesE2E, BytesThatArriveWhileTheProgramIsStoppedAreAllLogged) {
  ASSERT_TRUE(enterTerminalMode(util));
  ASSERT_TRUE(switchLoggingOn(util));
  stream(milliseconds(500));
  util.signal(SIGSTOP);
  stream(milliseconds(5000));
  util.signal(SIGCONT);
  stream(milliseconds(500));
  util.settle(milliseconds(300));
  util.keyEsc();
  ASSERT_TRUE(waitForMainMenu(util, 2)) << "no overflow, no restart\n" << util.dump();
  EXPECT_EQ(log(), logOpening() + logRows(streamed) + logClosing());
}

// SIGTERM while bytes stream in: those the program had not looked at yet are read from the
// driver and logged before the stop line.
TEST_F(HeldBytesE2E, SigtermWhileBytesStreamLogsWhatTheDriverHolds) {
  ASSERT_TRUE(enterTerminalMode(util));
  ASSERT_TRUE(switchLoggingOn(util));
  stream(milliseconds(1000));
  util.signal(SIGTERM);
  const auto status = util.waitExit();
  ASSERT_TRUE(status) << util.dump();
  EXPECT_EQ(*status, ExitStatus::exitedWith(128 + SIGTERM));
  EXPECT_EQ(log(), logOpening() + logRows(streamed) + logClosing());
}

}  // namespace
}  // namespace vostra::e2e
