// Restarts by the program-wide trap on the real binary: a failure right after a restart
// is handled like the first, and a long run of restarts leaves no descriptor and no
// memory behind.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "FaultE2ETest.h"

namespace vostra::e2e {
namespace {

using namespace fault;

// From the main menu on item 1, right after a start (the setup menu opens on its second
// item): setup item `item`, whose sub-menu opens on `current`, choice `choice`; then
// back to the main menu, on item 1 again, with `portSpec` on the StatusLine.
void chooseInSetup(UtilProcess& util, int item, int current, int choice, std::string_view portSpec) {
  ASSERT_TRUE(waitForMainMenu(util)) << util.dump();
  util.keyUp();
  ASSERT_TRUE(waitForMainMenu(util, 3)) << util.dump();
  util.keyEnter();
  ASSERT_TRUE(util.waitUntil([&] { return isInverse(util.cell(11, 27)); })) << util.dump();
  for (int i = 2; i < item; ++i) util.keyDown();
  for (int i = 2; i > item; --i) util.keyUp();
  ASSERT_TRUE(util.waitUntil([&] { return isInverse(util.cell(9 + item, 27)); })) << util.dump();
  util.keyEnter();
  ASSERT_TRUE(util.waitUntil([&] { return isInverse(util.cell(15 + current, 43)); })) << util.dump();
  for (int i = current; i < choice; ++i) util.keyDown();
  for (int i = current; i > choice; --i) util.keyUp();
  ASSERT_TRUE(util.waitUntil([&] { return isInverse(util.cell(15 + choice, 43)); })) << util.dump();
  util.keyEnter();
  ASSERT_TRUE(util.waitUntil([&] { return util.text(25, 2, 80).starts_with(statusLine(portSpec)); }))
      << util.dump();
  util.keyEsc();
  ASSERT_TRUE(waitForMainMenu(util, 3, portSpec)) << util.dump();
  util.keyDown();  // the menu wraps round to item 1
  ASSERT_TRUE(waitForMainMenu(util, 1, portSpec)) << util.dump();
}

// From the main menu on item 1: terminal mode, whose open of the port is to fail.
void openTheLineFromTerminalMode(UtilProcess& util, std::string_view portSpec = "COM1:9600,N,8,1") {
  ASSERT_TRUE(waitForMainMenu(util, 1, portSpec)) << util.dump();
  util.keyDown();
  ASSERT_TRUE(waitForMainMenu(util, 2, portSpec)) << util.dump();
  util.keyEnter();
}

TEST(RestartE2E, AFailureRightAfterARestartIsHandledLikeTheFirst) {
  ScratchDirectory dir;
  dir.write("PORT", "a regular file, not a port");
  UtilProcess::Options options;
  options.workingDirectory = dir.path().string();
  options.environment = {{"VOSTRA_COM1", dir.file("PORT")}, {"VOSTRA_COM2", dir.file("ttyNONE")}};
  UtilProcess util(options);

  // The second port, which this machine does not have.
  chooseInSetup(util, 1, 1, 2, "COM2:9600,N,8,1");
  openTheLineFromTerminalMode(util, "COM2:9600,N,8,1");
  ASSERT_TRUE(waitForTrap(util, kCantOpenPort)) << util.dump();
  // Back to "COM1:" and the other defaults, and at once the first port, which is a file.
  openTheLineFromTerminalMode(util);
  ASSERT_TRUE(waitForTrap(util, kCantOpenPort)) << util.dump();
  // Settings the port cannot take: condition 64 has no message.
  chooseInSetup(util, 3, 3, 1, "COM1:9600,E,8,1");
  openTheLineFromTerminalMode(util, "COM1:9600,E,8,1");
  ASSERT_TRUE(waitForTrap(util, std::vector<std::string>{})) << util.dump();

  ASSERT_TRUE(waitForMainMenu(util)) << "the defaults again\n" << util.dump();
  EXPECT_TRUE(leavesThroughTheExitPrompt(util));
}

// ---- The long run: one restart every 2 seconds for a hundred seconds and more.

struct Usage {
  std::vector<std::string> descriptors;  // what each open descriptor points at
  long residentKiB = 0;                  // VmRSS
};

Usage usageOf(pid_t pid) {
  Usage usage;
  const std::filesystem::path proc = "/proc/" + std::to_string(pid);
  for (const auto& entry : std::filesystem::directory_iterator(proc / "fd")) {
    std::error_code ignored;
    usage.descriptors.push_back(entry.path().filename().string() + " -> " +
                                std::filesystem::read_symlink(entry.path(), ignored).string());
  }
  std::ifstream status(proc / "status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmRSS:")) usage.residentKiB = std::stol(line.substr(6));
  return usage;
}

std::string listed(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += "  " + line + "\n";
  return text;
}

// In the sanitizer build freed memory waits in quarantines (one of 256 MiB, and one of
// 1 MiB per thread) before it is used again, so the resident size grows with every
// allocation until they are full, leak or not; measured here, about 24 KiB a restart up
// to 1 MiB. Without them it grows only with memory that is still held. A build without
// the sanitizer ignores the variable.
std::string withoutQuarantine() {
  const char* options = std::getenv("ASAN_OPTIONS");
  std::string text = options ? options : "";
  return text + (text.empty() ? "" : ":") + "quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
}

constexpr int kRestarts = 50;
constexpr int kEarly = 5;
// Memory may settle a little after the first restarts (allocator caches); a leak of
// 2 KiB or more per restart goes past it in the 45 restarts between the samples.
constexpr long kResidentToleranceKiB = 90;

TEST(RestartE2E, LongFiftyRestartsInARowLeaveNoDescriptorOrMemoryBehind) {
  ScratchDirectory dir;
  UtilProcess::Options options;
  options.workingDirectory = dir.path().string();
  options.environment = {{"VOSTRA_COM1", dir.file("ttyNONE")}, {"ASAN_OPTIONS", withoutQuarantine()}};
  UtilProcess util(options);

  Usage early, late;
  for (int restart = 1; restart <= kRestarts; ++restart) {
    openTheLineFromTerminalMode(util);
    ASSERT_TRUE(waitForTrap(util, kCantOpenPort)) << "restart " << restart << "\n" << util.dump();
    ASSERT_TRUE(waitForMainMenu(util)) << "restart " << restart << "\n" << util.dump();
    if (restart == kEarly) early = usageOf(util.pid());
    if (restart == kRestarts) late = usageOf(util.pid());
  }

  std::cout << "[ figures  ] after restart " << kEarly << ": " << early.descriptors.size() << " descriptors, VmRSS "
            << early.residentKiB << " KiB; after restart " << kRestarts << ": " << late.descriptors.size()
            << " descriptors, VmRSS " << late.residentKiB << " KiB\n";
  EXPECT_EQ(late.descriptors, early.descriptors) << "after restart " << kEarly << ":\n"
                                                 << listed(early.descriptors) << "after restart " << kRestarts
                                                 << ":\n"
                                                 << listed(late.descriptors);
  EXPECT_LE(late.residentKiB - early.residentKiB, kResidentToleranceKiB);
  EXPECT_TRUE(leavesThroughTheExitPrompt(util));
}

}  // namespace
}  // namespace vostra::e2e
