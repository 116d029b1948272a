// Faults of the disk on the real binary, with the test holding the printer's line: a
// LOG.DAT that cannot be written, label files that cannot be read, an image too long to
// hold, a label file that vanishes after its existence test, and one that blocks.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "FaultE2ETest.h"
#include "FlashScenario.h"

namespace vostra::e2e {
namespace {

using namespace fault;

constexpr const char* kRootIgnoresPermissions =
    "root ignores permission bits (and a read-only bind mount needs privileges the test does not take)";

bool runningAsRoot() { return ::geteuid() == 0; }

// The flash scenarios with a pseudo-terminal as the printer: every byte that reaches it.
class DiskE2E : public FlashScenario {
 protected:
  void SetUp() override {
    UtilProcess::Options options;
    options.workingDirectory = dir.path().string();
    options.environment.push_back(printer.environment());
    util = std::make_unique<UtilProcess>(options);
    util->alsoDrain(printer);
    ASSERT_TRUE(waitForMainMenu(*util)) << util->dump();
  }

  PrinterPty printer;
};

// ---- LOG.DAT that cannot be written: the trap has no message for disk conditions, so
// the screen stays blank for the pause; then the program starts again.

struct LogCase {
  const char* name;
  bool needsPermissions;  // the failure comes from permission bits
  std::function<void(const ScratchDirectory&)> prepare;
  std::size_t bytesReceived;  // sent by the printer while logging is on
  friend void PrintTo(const LogCase& c, std::ostream* out) { *out << c.name; }
};

class LogFileE2E : public DiskE2E, public testing::WithParamInterface<LogCase> {};

TEST_P(LogFileE2E, ReachesTheTrapAndTheProgramStartsAgain) {
  if (GetParam().needsPermissions && runningAsRoot()) GTEST_SKIP() << kRootIgnoresPermissions;
  GetParam().prepare(dir);
  ASSERT_TRUE(enterTerminalMode(*util));
  util->keyAlt('l');
  if (GetParam().bytesReceived > 0) printer.send(std::string(GetParam().bytesReceived, 'X'));

  ASSERT_TRUE(waitForTrap(*util, std::vector<std::string>{})) << util->dump();
  ASSERT_TRUE(waitForMainMenu(*util)) << util->dump();
  EXPECT_EQ(printer.received(), "") << "Alt-L sends nothing";
  EXPECT_TRUE(leavesThroughTheExitPrompt(*util));
}

INSTANTIATE_TEST_SUITE_P(
    Unwritable, LogFileE2E,
    testing::Values(
        // 200 bytes fill the 512-byte write buffer while logging: the write fails then,
        // not at the close.
        LogCase{"FullDiskWhileReceiving", false,
                [](const ScratchDirectory& d) {
                  std::filesystem::create_symlink("/dev/full", d.path() / "LOG.DAT");
                },
                200},
        LogCase{"IsADirectory", false,
                [](const ScratchDirectory& d) { std::filesystem::create_directory(d.path() / "LOG.DAT"); }, 0},
        LogCase{"LinkIntoAMissingDirectory", false,
                [](const ScratchDirectory& d) {
                  std::filesystem::create_symlink(d.path() / "NOWHERE" / "LOG.DAT", d.path() / "LOG.DAT");
                },
                0},
        LogCase{"ReadOnlyDirectory", true,
                [](const ScratchDirectory& d) {
                  std::filesystem::permissions(d.path(), std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::owner_exec);
                },
                0}),
    [](const testing::TestParamInfo<LogCase>& info) { return std::string(info.param.name); });

// ---- A file size limit (ulimit -f): the write of LOG.DAT that reaches it fails as on a
// full disk (the blank trap and a restart) instead of the process dying of SIGXFSZ with
// the terminal raw; the file holds what fitted under the limit.

TEST(FileSizeLimitE2E, ALogDatReachingTheLimitIsHandledLikeAFullDisk) {
  constexpr long kLimit = 1024;
  ScratchDirectory dir;
  PrinterPty printer;
  UtilProcess::Options options;
  options.workingDirectory = dir.path().string();
  options.environment.push_back(printer.environment());
  options.fileSizeLimit = kLimit;
  UtilProcess util(options);
  util.alsoDrain(printer);
  ASSERT_TRUE(enterTerminalMode(util));
  ASSERT_TRUE(switchLoggingOn(util));
  printer.send(std::string(400, 'X'));  // some 1,800 bytes of LOG.DAT

  ASSERT_TRUE(waitForTrap(util, std::vector<std::string>{})) << util.dump();
  ASSERT_TRUE(waitForMainMenu(util)) << util.dump();
  EXPECT_TRUE(leavesThroughTheExitPrompt(util));
  const std::string log = maskLogTimes(dir.read("LOG.DAT"));
  EXPECT_EQ(log.size(), static_cast<std::size_t>(kLimit));
  EXPECT_TRUE(log.starts_with(logOpening() + logRow(std::string(18, 'X')))) << log;
}

// ---- Label files that the existence test cannot open: the file name trap says why
// (or, for conditions it does not name, says nothing) and asks again.

struct LabelCase {
  const char* name;
  bool needsPermissions;
  std::function<void(const ScratchDirectory&)> prepare;
  std::string listed;   // the entry on row 14 of the file list
  std::string message;  // shown on row 23 for a second; empty for none
  friend void PrintTo(const LabelCase& c, std::ostream* out) { *out << c.name; }
};

class UnreadableLabelE2E : public DiskE2E, public testing::WithParamInterface<LabelCase> {};

TEST_P(UnreadableLabelE2E, IsRefusedAndTheNameIsAskedForAgain) {
  if (GetParam().needsPermissions && runningAsRoot()) GTEST_SKIP() << kRootIgnoresPermissions;
  GetParam().prepare(dir);
  openFlashMenu();
  openDownloadMenu();
  chooseDownload(1);
  EXPECT_TRUE(util->row(14).starts_with(GetParam().listed)) << util->dump();
  enterName("x");
  if (!GetParam().message.empty()) {
    ASSERT_TRUE(util->waitForText(23, GetParam().message)) << util->dump();
  }

  // A new, empty field takes keys again (the old one ended with Enter).
  ASSERT_TRUE(util->waitForTextAt(23, 20, "Enter Filename")) << util->dump();
  util->type("q");
  ASSERT_TRUE(util->waitUntil([&] { return util->text(23, 47, 49) == " Q "; })) << util->dump();
  util->keyEsc();
  ASSERT_TRUE(util->waitUntil([&] {
    for (int row = 12; row <= 24; ++row)
      if (!rowReads(util->screen(), row, "")) return false;
    return downloadMenuShows(1);
  })) << util->dump();
  EXPECT_EQ(printer.received(), "") << "nothing reached the printer";
  EXPECT_TRUE(util->running());
}

INSTANTIATE_TEST_SUITE_P(
    Existence, UnreadableLabelE2E,
    testing::Values(
        LabelCase{"ADirectory", false,
                  [](const ScratchDirectory& d) { std::filesystem::create_directory(d.path() / "X.LBL"); },
                  "X       .LBL<DIR> ", ""},
        LabelCase{"ADanglingSymlink", false,
                  [](const ScratchDirectory& d) { std::filesystem::create_symlink(d.path() / "gone", d.path() / "X.LBL"); },
                  "X       .LBL      ", "<ERROR - File Not Found>"},
        LabelCase{"NoReadPermission", true,
                  [](const ScratchDirectory& d) {
                    d.write("X.LBL", "\x02L\r\nE\r\n");
                    std::filesystem::permissions(d.file("X.LBL"), std::filesystem::perms::none);
                  },
                  "X       .LBL      ", ""}),
    [](const testing::TestParamInfo<LabelCase>& info) { return std::string(info.param.name); });

// ---- An image longer than a text can hold.

TEST_F(DiskE2E, AnOversizeImageSendsOnlyItsHeaderAndTheRestartBringsTheDefaults) {
  dir.write("BIG.PCX", std::string(32768, '\x0A'));
  invertImages();  // a setting that the restart must undo
  openFlashMenu();
  openDownloadMenu();
  chooseDownload(2);
  enterName("big");

  ASSERT_TRUE(waitForTrap(*util, std::vector<std::string>{})) << util->dump();
  ASSERT_TRUE(waitForMainMenu(*util)) << "the StatusLine shows Normal Graphics again\n" << util->dump();
  EXPECT_EQ(printer.received(), "\x02IApBIG\r") << "the header, then nothing";
  EXPECT_TRUE(leavesThroughTheExitPrompt(*util));
}

// ---- A label file removed between its existence test and its read. In naming mode 3
// the MEMID entry comes between the two, so the file can be taken away there. The read
// finds no file: the program-wide trap (a blank screen) and a restart, nothing sent, and
// no empty stand-in left in the directory.

TEST_F(DiskE2E, ALabelFileRemovedAfterItsExistenceTestReachesTheTrap) {
  dir.write("GONE.LBL", "\x02L\r\nD11\r\nE\r\n");
  setNamingMode(3, 1);
  openFlashMenu();
  openDownloadMenu();
  chooseDownload(1);
  enterName("gone");
  ASSERT_TRUE(util->waitForTextAt(23, 10, "Enter Format ID Number 00 to 99")) << util->dump();
  std::filesystem::remove(dir.path() / "GONE.LBL");
  util->type("5");
  util->keyEnter();

  ASSERT_TRUE(waitForTrap(*util, std::vector<std::string>{})) << util->dump();
  ASSERT_TRUE(waitForMainMenu(*util)) << util->dump();
  EXPECT_EQ(printer.received(), "") << "nothing reaches the printer";
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "GONE.LBL"));
  EXPECT_TRUE(leavesThroughTheExitPrompt(*util));
}

// ---- A label file that is a FIFO with no writer: the existence test must not wait for a
// writer. It refuses the FIFO as a file that cannot be opened that way, the name is asked
// for again, and a termination request still ends the program with its terminal restored.

TEST_F(DiskE2E, AFifoAsALabelFileIsRefusedWithoutBlocking) {
  ASSERT_EQ(::mkfifo(dir.file("PIPE.LBL").c_str(), 0600), 0);
  openFlashMenu();
  openDownloadMenu();
  chooseDownload(1);
  enterName("pipe");
  util->settle();
  EXPECT_TRUE(util->waitForTextAt(23, 20, "Enter Filename")) << util->dump();
  util->type("pi");
  EXPECT_TRUE(util->waitForTextAt(23, 48, "PI")) << "the field is live again\n" << util->dump();
  EXPECT_TRUE(endsOnSignal(*util, SIGTERM));
  EXPECT_EQ(printer.received(), "");
}

}  // namespace
}  // namespace vostra::e2e
