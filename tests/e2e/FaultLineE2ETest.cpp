// Faults of the printer line on the real binaries: a printer that hangs up during a
// download, a listing and terminal mode; a flood in terminal mode; a printer that never
// sends XON, one that takes nothing, one that never answers and one that answers late;
// a device that cannot be opened as a port. Each ends in the program-wide trap (or the operator's way out) and
// a program that still works.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "FaultE2ETest.h"
#include "FlashScenario.h"

namespace vostra::e2e {
namespace {

using namespace fault;

std::string centred(std::string_view text, int spaces) { return std::string(spaces, ' ') + std::string(text); }

// The flash scenarios with the test holding the printer's end of the line.
class OwnLineE2E : public FlashScenario {
 protected:
  void SetUp() override {
    UtilProcess::Options options;
    options.workingDirectory = dir.path().string();
    options.environment.push_back(line.environment());
    util = std::make_unique<UtilProcess>(options);
    util->alsoDrain(line);
    ASSERT_TRUE(waitForMainMenu(*util)) << util->dump();
  }

  // From the main menu: "List Flash Files", "Label Formats", and the request on the line.
  void startListing() {
    openFlashMenu();
    util->keyEnter();
    ASSERT_TRUE(util->waitUntil([&] { return listMenuShows(1); })) << util->dump();
    util->keyEnter();
    ASSERT_TRUE(util->waitUntil([&] { return line.received() == "\x02WL\r"; })) << util->dump();
  }
  void startDownload(std::string_view name) {
    openFlashMenu();
    openDownloadMenu();
    chooseDownload(1);
    enterName(name);
  }

  PrinterPty line;
};

// ---- Hang-ups.

class HangUpDuringDownloadE2E : public FlashScenario {
 protected:
  std::vector<std::string> simulatorOptions() const override { return {"--hangup-after", "200"}; }
};

// The write meets the hang-up: the same line error as a read that meets it.
TEST_F(HangUpDuringDownloadE2E, TheNextWriteShowsTheDeviceIoErrorAndTheRestartBringsTheDefaults) {
  // Longer than the kernel's pty buffer, so that the program is still writing when the
  // printer hangs up, however the two are scheduled.
  const std::string body = labelBody(32767);
  dir.write("LONG.LBL", body);
  setUp(2, 5, 6, "COM1:19200,N,8,1");  // a setting that the restart must undo
  openFlashMenu();
  openDownloadMenu();
  chooseDownload(1);
  enterName("long");

  ASSERT_TRUE(waitForTrap(*util, kDeviceIoError)) << util->dump();
  ASSERT_TRUE(waitForMainMenu(*util)) << "the first screen with the default StatusLine\n" << util->dump();
  ASSERT_TRUE(waitForTranscript("HANGUP received=200")) << transcript();
  EXPECT_EQ(received(), body.substr(0, 200));
  EXPECT_EQ(transcript().find("Store"), std::string::npos) << "no store command reached the printer";
  EXPECT_TRUE(leavesThroughTheExitPrompt(*util));
}

TEST_F(OwnLineE2E, AHangUpDuringAListingShowsTheDeviceIoError) {
  startListing();
  std::string reply;
  for (int i = 1; i <= 12; ++i) reply += "LINE " + std::to_string(i) + "\r";
  line.send(reply);
  // The page prompt holds the listing however slow the machine, so the line can be hung
  // up while reply lines stand on the screen.
  ASSERT_TRUE(util->waitForText(23, "- More, Press any key. -")) << util->dump();
  EXPECT_TRUE(util->row(13).starts_with("LINE 1 ")) << util->dump();
  line.hangUp();
  util->type(" ");

  ASSERT_TRUE(waitForTrap(*util, kDeviceIoError)) << util->dump();
  ASSERT_TRUE(waitForMainMenu(*util)) << util->dump();
  EXPECT_TRUE(leavesThroughTheExitPrompt(*util));
}

// A hang-up with no key typed: the line never has a byte again, so the condition must come
// from the hang-up itself, not from a read that only happens when a byte is waiting.
TEST_F(OwnLineE2E, AHangUpInTerminalModeShowsTheDeviceIoErrorAndTheLogIsComplete) {
  ASSERT_TRUE(enterTerminalMode(*util));
  ASSERT_TRUE(switchLoggingOn(*util));
  line.send("ABC");
  ASSERT_TRUE(util->waitUntil([&] { return util->text(9, 10, 11) == "43"; })) << util->dump();
  line.hangUp();  // no key is typed: the hang-up alone must end terminal mode

  const double cpuBefore = cpuSeconds(util->pid());
  const bool trapped = waitForTrap(*util, kDeviceIoError);
  ASSERT_TRUE(trapped) << util->dump() << "CPU time used while waiting: " << cpuSeconds(util->pid()) - cpuBefore
                       << " s";
  ASSERT_TRUE(waitForMainMenu(*util)) << util->dump();
  EXPECT_EQ(maskLogTimes(dir.read("LOG.DAT")), logOpening() + logRow("ABC") + logClosing());
  EXPECT_TRUE(leavesThroughTheExitPrompt(*util));
}

TEST_F(OwnLineE2E, AKeyTypedAfterAHangUpInTerminalModeReachesTheTrap) {
  ASSERT_TRUE(enterTerminalMode(*util));
  util->type("a");
  ASSERT_TRUE(util->waitUntil([&] { return line.received() == "a"; })) << util->dump();
  line.hangUp();
  util->type("b");
  // Whichever the program meets first, the read of the hung-up line or the write of the
  // key, the trap shows the line error and restarts.
  ASSERT_TRUE(waitForTrap(*util, kDeviceIoError)) << util->dump();
  ASSERT_TRUE(waitForMainMenu(*util)) << util->dump();
  EXPECT_TRUE(leavesThroughTheExitPrompt(*util));
}

// ---- A flood while terminal mode shows bytes one by one.

// The data rows LOG.DAT holds for the first `count` bytes of `stream`.
std::string logRowsFor(std::string_view stream, std::size_t count) {
  std::string rows;
  for (std::size_t at = 0; at < count; at += 18) {
    std::string_view bytes = stream.substr(at, std::min<std::size_t>(18, count - at));
    std::string shown;
    for (char c : bytes) shown += (c >= 32 && c <= 126) ? c : ' ';
    rows += logEntries(bytes) + std::string(57 - 3 * bytes.size(), ' ') + shown + "\r\n";
  }
  return rows;
}

// How many received bytes the data rows of `log` hold, from `from` on: each row has its
// hexadecimal entries in columns 1 to 57 and one character per byte after them.
std::size_t bytesLogged(const std::string& log, std::size_t from) {
  std::size_t count = 0;
  for (std::size_t at = from, end; (end = log.find("\r\n", at)) != std::string::npos; at = end + 2) {
    const std::string line = log.substr(at, end - at);
    if (line.size() > 57 && line.starts_with(" "))
      count += line.size() - 57;
  }
  return count;
}

TEST_F(OwnLineE2E, AFloodWhileThePanelIsBusyShowsTheOverflowBoxAndTheLogHoldsWhatWasShown) {
  ASSERT_TRUE(enterTerminalMode(*util));
  ASSERT_TRUE(switchLoggingOn(*util));
  // 240 bytes: the panel fills its 234 places and scrolls.
  std::string stream;
  for (int i = 0; i < 240; ++i) stream += static_cast<char>('A' + i % 26);
  line.send(stream);
  ASSERT_TRUE(util->waitUntil([&] { return util->text(21, 4, 20) == logEntries("ABCDEF").substr(1); }))
      << util->dump();
  // Then at once far more than the 512-byte receive queue holds (the kernel takes some
  // kilobytes; after the overflow nobody reads the line any more).
  std::string flood;
  for (int i = 1; i <= 1500; ++i) {
    char text[24];
    std::snprintf(text, sizeof text, "FLOOD LINE %06d\r", i);
    flood += text;
  }
  const std::size_t flooded = line.sendWhatFits(flood);
  ASSERT_GT(flooded, 2000u);
  stream += flood.substr(0, flooded);

  ASSERT_TRUE(waitForTrap(*util, overflowBox())) << util->dump();
  ASSERT_TRUE(waitForMainMenu(*util)) << util->dump();
  EXPECT_EQ(line.received(), "") << "nothing was typed";

  const std::string log = maskLogTimes(dir.read("LOG.DAT"));
  const std::size_t shown = bytesLogged(log, logOpening().size());
  EXPECT_GE(shown, 240u);
  EXPECT_LT(shown, stream.size()) << "the overflow ended the session";
  EXPECT_EQ(log, logOpening() + logRowsFor(stream, shown) + logClosing()) << shown << " bytes were logged";
  EXPECT_TRUE(leavesThroughTheExitPrompt(*util));
}

// ---- Flow control: XOFF and no XON ever.

TEST_F(OwnLineE2E, APrinterThatNeverSendsXonIsLeftWithEsc) {
  // Longer than the kernel's pty buffer: the program cannot have sent it all by the time
  // the XOFF goes out, even on a loaded machine.
  const std::string body = labelBody(32767);
  dir.write("LONG.LBL", body);
  startDownload("long");
  ASSERT_TRUE(util->waitUntil([&] { return !line.received().empty(); })) << util->dump();
  line.send("\x13");
  const std::string stopped = centred("TRANSMISSION STOPPED", 30);
  ASSERT_TRUE(util->waitUntil([&] { return util->row(23).starts_with(stopped); })) << util->dump();
  const std::size_t sent = line.received().size();
  util->settle();
  EXPECT_EQ(line.received().size(), sent) << "nothing is sent while the printer holds XOFF";

  util->keyEsc();
  const std::string aborted = centred("TRANSMISSION ABORTED", 30);
  ASSERT_TRUE(util->waitUntil([&] {
    return rowReads(util->screen(), 22, stopped) && rowReads(util->screen(), 23, aborted) && downloadMenuShows(1);
  })) << util->dump();
  util->settle();
  EXPECT_EQ(line.received(), body.substr(0, sent)) << "no byte after the XOFF, and no store command";
  EXPECT_LT(sent, body.size());
  EXPECT_EQ(util->output().find("Downloaded"), std::string::npos);

  // The program goes on: the download menu takes keys and leads back to the main menu.
  util->keyEsc();
  ASSERT_TRUE(util->waitUntil([&] { return flashMenuShows(2); })) << util->dump();
  util->keyEsc();
  EXPECT_TRUE(leavesThroughTheExitPrompt(*util));
}

// ---- A printer that takes nothing: the line fills and the program's write waits.

class StalledLineE2E : public FlashScenario {
 protected:
  void SetUp() override {
    UtilProcess::Options options;
    options.workingDirectory = dir.path().string();
    options.environment.push_back(printer.environment());
    util = std::make_unique<UtilProcess>(options);  // the waits do not drain the printer yet
    ASSERT_TRUE(waitForMainMenu(*util)) << util->dump();
  }
  bool printerHasBytes() const {
    pollfd line{printer.pollDescriptor(), POLLIN, 0};
    return ::poll(&line, 1, 0) > 0 && (line.revents & POLLIN) != 0;
  }
  // LONG.LBL holding `body` downloaded until the line is full and the write waits for room.
  void startStalledDownload(const std::string& body) {
    dir.write("LONG.LBL", body);
    openFlashMenu();
    openDownloadMenu();
    chooseDownload(1);
    enterName("long");
    ASSERT_TRUE(util->waitUntil([&] { return printerHasBytes(); })) << util->dump();
    util->settle();  // the line is full now: the program waits for room
  }

  PrinterPty printer;
};

// A printer that takes nothing: while the write waits for room, the screen must show the
// progress line, not the file name field that stood there before.
TEST_F(StalledLineE2E, TheProgressLineStandsWhileTheWriteWaitsAndTheDownloadEndsWhenThePrinterReads) {
  const std::string body = labelBody(32767);
  ASSERT_NO_FATAL_FAILURE(startStalledDownload(body));
  EXPECT_TRUE(util->waitUntil([&] {
    return rowReads(util->screen(), 23, centred("Downloading Label Format: LONG.LBL", 23)) &&
           rowReads(util->screen(), 22, "") && rowReads(util->screen(), 24, "");
  })) << "the screen shows what the program is doing while it waits\n" << util->dump();

  util->alsoDrain(printer);  // the printer reads again
  const std::string result = centred("LONG.LBL Downloaded", 30);
  ASSERT_TRUE(util->waitUntil([&] { return rowReads(util->screen(), 23, result) && downloadMenuShows(1); }))
      << util->dump();
  ASSERT_TRUE(printer.waitForBytes("\x02sALONG\r")) << printer.received().size();
  EXPECT_EQ(printer.received(), body + "\x02sALONG\r");
}

// Esc while the write waits on a line that takes nothing abandons the transfer, as it
// does in an XOFF wait: "TRANSMISSION ABORTED" under the progress line, the download menu
// again, and nothing more of the file, nor a store command, when the printer reads again.
TEST_F(StalledLineE2E, EscWhileTheWriteWaitsForRoomAbandonsTheTransfer) {
  const std::string body = labelBody(32767);
  ASSERT_NO_FATAL_FAILURE(startStalledDownload(body));
  ASSERT_EQ(util->output().find("Downloaded"), std::string::npos);

  util->keyEsc();
  ASSERT_TRUE(util->waitUntil([&] {
    return rowReads(util->screen(), 22, centred("Downloading Label Format: LONG.LBL", 23)) &&
           rowReads(util->screen(), 23, centred("TRANSMISSION ABORTED", 30)) && downloadMenuShows(1);
  })) << util->dump();
  util->alsoDrain(printer);  // the printer reads again
  util->settle();
  const std::string sent = printer.received();
  EXPECT_LT(sent.size(), body.size());
  EXPECT_EQ(sent, body.substr(0, sent.size())) << "a part of the file, then nothing";
  EXPECT_EQ(util->output().find("Downloaded"), std::string::npos);

  util->keyEsc();
  ASSERT_TRUE(util->waitUntil([&] { return flashMenuShows(2); })) << util->dump();
  util->keyEsc();
  EXPECT_TRUE(leavesThroughTheExitPrompt(*util));
}

// ---- Answers that do not come, or come late, to a directory request.

struct ReplyCase {
  const char* name;
  std::vector<std::string> options;
  bool listed;  // the reply came within the half second of silence
  friend void PrintTo(const ReplyCase& c, std::ostream* out) { *out << c.name; }
};

class ReplyE2E : public FlashScenario, public testing::WithParamInterface<ReplyCase> {
 protected:
  std::vector<std::string> simulatorOptions() const override { return GetParam().options; }
};

TEST_P(ReplyE2E, TheListingShowsTheReplyOnlyWithinTheSilenceLimit) {
  openFlashMenu();
  util->keyEnter();
  ASSERT_TRUE(util->waitUntil([&] { return listMenuShows(1); })) << util->dump();
  util->keyEnter();
  ASSERT_TRUE(util->waitForTextAt(8, 55, "<")) << "the listing runs\n" << util->dump();
  ASSERT_TRUE(util->waitUntil([&] { return listMenuShows(1) && util->text(8, 55, 55) != "<"; })) << util->dump();
  util->settle(milliseconds(500));  // a late reply would show by now if it were read

  const std::string rule = utf8FromCp437(std::string(80, '\xC4'));
  if (GetParam().listed) {
    EXPECT_TRUE(util->row(12) == rule && util->row(24) == rule) << util->dump();
    EXPECT_TRUE(util->row(13).starts_with("B LBL DEMO ")) << util->dump();
    EXPECT_TRUE(util->row(14).starts_with("B LBL PRICE TAG ")) << util->dump();
    EXPECT_TRUE(util->row(15).starts_with("B LBL SHIPPING ")) << util->dump();
    EXPECT_TRUE(rowReads(util->screen(), 16, ""));
  } else {
    for (int row = 12; row <= 24; ++row)
      EXPECT_TRUE(rowReads(util->screen(), row, row == 15 ? centred("No Response From Printer", 28) : ""))
          << "row " << row;
  }
  EXPECT_EQ(received(), "\x02WL\r");
  EXPECT_TRUE(util->running());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ReplyE2E,
    testing::Values(ReplyCase{"Never", {"--no-reply"}, false},
                    ReplyCase{"After400ms", {"--reply-delay", "400"}, true},
                    ReplyCase{"After700ms", {"--reply-delay", "700"}, false}),
    [](const testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

// ---- "COM1:" that is not a port.

struct DeviceCase {
  const char* name;
  // Makes the device in `dir` and returns its path.
  std::function<std::string(const ScratchDirectory&)> make;
  // From the main menu on item 1: the operation that opens the port.
  std::function<void(UtilProcess&)> open;
  friend void PrintTo(const DeviceCase& c, std::ostream* out) { *out << c.name; }
};

void openForTerminalMode(UtilProcess& util) {
  util.keyDown();
  util.keyEnter();
}
// Flash menu, List Flash Files, Label Formats.
void openForListing(UtilProcess& util) {
  util.keyEnter();
  ASSERT_TRUE(util.waitForText(4, "FLASH PROGRAMMING")) << util.dump();
  util.keyEnter();
  ASSERT_TRUE(util.waitForText(6, "LIST FLASH FILES")) << util.dump();
  util.keyEnter();
}
// Flash menu, Copy Module B to A, Yes.
void openForCopy(UtilProcess& util) {
  util.keyEnter();
  ASSERT_TRUE(util.waitForText(4, "FLASH PROGRAMMING")) << util.dump();
  for (int i = 1; i < 4; ++i) util.keyDown();
  ASSERT_TRUE(util.waitUntil([&] { return isInverse(util.cell(9, 17)); })) << util.dump();
  util.keyEnter();
  ASSERT_TRUE(util.waitForTextAt(13, 32, " Copy Mod B to A? ")) << util.dump();
  util.keyDown();
  ASSERT_TRUE(util.waitUntil([&] { return isInverse(util.cell(16, 32)); })) << util.dump();
  util.keyEnter();
}

class DeviceE2E : public testing::TestWithParam<DeviceCase> {};

TEST_P(DeviceE2E, CannotBeOpenedAsThePort) {
  ScratchDirectory dir;
  UtilProcess::Options options;
  options.workingDirectory = dir.path().string();
  options.environment.push_back({"VOSTRA_COM1", GetParam().make(dir)});
  UtilProcess util(options);
  ASSERT_TRUE(waitForMainMenu(util)) << util.dump();
  GetParam().open(util);
  if (HasFatalFailure()) return;

  ASSERT_TRUE(waitForTrap(util, kCantOpenPort)) << util.dump();
  ASSERT_TRUE(waitForMainMenu(util)) << util.dump();
  EXPECT_TRUE(leavesThroughTheExitPrompt(util));
}

INSTANTIATE_TEST_SUITE_P(
    NotAPort, DeviceE2E,
    testing::Values(
        DeviceCase{"MissingForTerminalMode", [](const ScratchDirectory& d) { return d.file("ttyNONE"); },
                   openForTerminalMode},
        DeviceCase{"RegularFileForAListing",
                   [](const ScratchDirectory& d) {
                     d.write("PORT", "not a tty");
                     return d.file("PORT");
                   },
                   openForListing},
        DeviceCase{"DirectoryForCopyModule",
                   [](const ScratchDirectory& d) {
                     std::filesystem::create_directory(d.path() / "port");
                     return d.file("port");
                   },
                   openForCopy},
        DeviceCase{"CharacterDeviceNotATty", [](const ScratchDirectory&) { return std::string("/dev/null"); },
                   openForTerminalMode}),
    [](const testing::TestParamInfo<DeviceCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vostra::e2e
