// Signals from outside in every activity of the real binary: SIGTERM, SIGHUP, SIGINT,
// SIGQUIT, SIGUSR1, SIGUSR2 and SIGALRM end the program with 128 + the signal, files
// complete and the terminal restored, wherever it waits; SIGPIPE and SIGXFSZ change
// nothing; SIGWINCH to a size too small and back leaves terminal mode and a listing as
// they were.

#include <gtest/gtest.h>
#include <poll.h>

#include <csignal>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "FaultE2ETest.h"
#include "FlashScenario.h"

namespace vostra::e2e {
namespace {

using namespace fault;

constexpr std::size_t kLongest = 32767;
const std::string kLabel = "\x02L\r\nD11\r\n121100000100010SHIP TO\r\nE\r\n";

// Where the program is when the signal comes.
enum class Place {
  flashMenu,
  listingAtItsPagePrompt,   // ten reply lines shown, waiting for a key
  listingInsideAReplyLine,  // part of a line received, waiting for its CR
  downloadFromASlowPrinter, // vostra-sim takes a long label format slowly, under XON/XOFF
  downloadHeldByXoff,       // the printer sent XOFF and no XON yet
  downloadOnAFullLine,      // the printer reads nothing: the write waits for room
  terminalModeLogging,      // logging on, a part row pending
  fileNameField,            // two characters typed into the file name field
  trapPause,                // the program-wide trap's two seconds after "CAN'T OPEN COM PORT"
};

struct Activity {
  const char* name;
  Place place;
  friend void PrintTo(const Activity& a, std::ostream* out) { *out << a.name; }
};

// The printer for each place: vostra-sim with these options, or (empty) a line the test
// holds; the trap pause has a port that does not exist.
std::vector<std::string> simulatorFor(Place place) {
  switch (place) {
    case Place::listingAtItsPagePrompt: return {"--flood", "15"};
    case Place::downloadFromASlowPrinter: return {"--rate", "200"};
    default: return {};
  }
}

class SignalE2E : public FlashScenario, public testing::WithParamInterface<std::tuple<Activity, int>> {
 protected:
  Place place() const { return std::get<0>(GetParam()).place; }
  int signalNumber() const { return std::get<1>(GetParam()); }

  void SetUp() override {
    UtilProcess::Options options;
    options.workingDirectory = dir.path().string();
    const std::vector<std::string> simulator = simulatorFor(place());
    if (!simulator.empty()) {
      if (!SimulatorProcess::available()) GTEST_SKIP() << "vostra-sim is not built";
      std::vector<std::string> arguments = simulator;
      arguments.insert(arguments.end(), {"--log", dir.file("transcript.txt")});
      sim = std::make_unique<SimulatorProcess>(arguments);
      options.environment.push_back(sim->environment());
    } else if (place() == Place::trapPause) {
      options.environment.push_back({"VOSTRA_COM1", dir.file("ttyNONE")});
    } else {
      options.environment.push_back(printer.environment());
    }
    util = std::make_unique<UtilProcess>(options);
    // Two downloads start with a line that nobody reads, so that the program's writes fill it.
    if (place() != Place::downloadOnAFullLine && place() != Place::downloadHeldByXoff) util->alsoDrain(printer);
    if (sim) util->alsoDrain(*sim);
    ASSERT_TRUE(waitForMainMenu(*util)) << util->dump();
  }

  // From the main menu: a label format of the longest length, downloaded.
  void startDownload() {
    dir.write("LONG.LBL", labelBody(kLongest));
    openFlashMenu();
    openDownloadMenu();
    chooseDownload(1);
    enterName("long");
  }
  // The program has written to the test's line (which the waits do not drain yet).
  bool printerHasBytes() const {
    pollfd line{printer.pollDescriptor(), POLLIN, 0};
    return ::poll(&line, 1, 0) > 0 && (line.revents & POLLIN) != 0;
  }
  // The signal came while the transfer ran: part of the data went out, in order, and
  // nothing after it.
  testing::AssertionResult sentAPrefix(const std::string& sent) const {
    if (sent.size() >= kLongest) return testing::AssertionFailure() << "the whole file went out";
    if (sent != labelBody(kLongest).substr(0, sent.size()))
      return testing::AssertionFailure() << "the " << sent.size() << " bytes sent are not the file's first bytes";
    return testing::AssertionSuccess();
  }

  void startListing() {
    openFlashMenu();
    util->keyEnter();
    ASSERT_TRUE(util->waitUntil([&] { return listMenuShows(1); })) << util->dump();
    util->keyEnter();
  }

  // From the main menu to `place()`, waiting until the program is there.
  void reach() {
    switch (place()) {
      case Place::flashMenu:
        openFlashMenu();
        break;
      case Place::listingAtItsPagePrompt:
        startListing();
        ASSERT_TRUE(util->waitForText(23, "- More, Press any key. -")) << util->dump();
        break;
      case Place::listingInsideAReplyLine:
        startListing();
        ASSERT_TRUE(printer.waitForBytes("\x02WL\r")) << util->dump();
        printer.send("B LBL PART");
        // Past the half second of silence without "No Response From Printer": the
        // reader has taken the bytes and waits for the rest of the line.
        util->settle(milliseconds(800));
        ASSERT_TRUE(rowReads(util->screen(), 15, "")) << util->dump();
        break;
      case Place::downloadFromASlowPrinter:
        startDownload();
        ASSERT_TRUE(util->waitUntil([&] { return received().size() > 300; })) << util->dump();
        break;
      case Place::downloadHeldByXoff:
        startDownload();
        ASSERT_TRUE(util->waitUntil([&] { return printerHasBytes(); })) << util->dump();
        printer.send("\x13");
        util->alsoDrain(printer);
        ASSERT_TRUE(util->waitUntil([&] { return util->output().find("TRANSMISSION STOPPED") != std::string::npos; }))
            << util->dump();
        break;
      case Place::downloadOnAFullLine:
        startDownload();
        ASSERT_TRUE(util->waitUntil([&] { return printerHasBytes(); })) << util->dump();
        util->settle(milliseconds(500));  // the line fills; the write then waits for room
        ASSERT_EQ(util->output().find("Downloaded"), std::string::npos);
        break;
      case Place::terminalModeLogging:
        ASSERT_TRUE(enterTerminalMode(*util));
        ASSERT_TRUE(switchLoggingOn(*util));
        printer.send("ABC");
        ASSERT_TRUE(util->waitUntil([&] { return util->text(9, 10, 11) == "43"; })) << util->dump();
        break;
      case Place::fileNameField:
        dir.write("SHIP1.LBL", kLabel);
        openFlashMenu();
        openDownloadMenu();
        chooseDownload(1);
        util->type("sh");
        ASSERT_TRUE(util->waitUntil([&] { return util->text(23, 48, 49) == "SH"; })) << util->dump();
        break;
      case Place::trapPause:
        util->keyDown();
        util->keyEnter();
        ASSERT_TRUE(waitForTrap(*util, kCantOpenPort)) << util->dump();
        break;
    }
  }

  // What must hold after the exit, besides the status and the terminal.
  void checkAfterExit() {
    switch (place()) {
      case Place::downloadFromASlowPrinter:
        EXPECT_TRUE(sentAPrefix(received()));
        EXPECT_EQ(transcript().find("Store"), std::string::npos);
        break;
      case Place::downloadHeldByXoff:
      case Place::downloadOnAFullLine:
        EXPECT_TRUE(sentAPrefix(printer.received()));
        break;
      case Place::terminalModeLogging:
        EXPECT_EQ(maskLogTimes(dir.read("LOG.DAT")), logOpening() + logRow("ABC") + logClosing());
        break;
      case Place::fileNameField:
      case Place::listingInsideAReplyLine:
        EXPECT_EQ(printer.received(), place() == Place::fileNameField ? "" : "\x02WL\r");
        break;
      case Place::trapPause: {
        // It ended within the pause: the first screen was not drawn again.
        const std::string& out = util->output();
        const std::size_t message = out.rfind("CAN'T OPEN COM PORT");
        ASSERT_NE(message, std::string::npos);
        EXPECT_EQ(out.find("KORVANE", message), std::string::npos);
        break;
      }
      default:
        break;
    }
  }

  PrinterPty printer;
};

TEST_P(SignalE2E, EndsWith128PlusTheSignalAndRestoresTheTerminal) {
  reach();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(endsOnSignal(*util, signalNumber()));
  checkAfterExit();
}

INSTANTIATE_TEST_SUITE_P(
    Activities, SignalE2E,
    testing::Combine(testing::Values(Activity{"FlashMenu", Place::flashMenu},
                                     Activity{"ListingAtItsPagePrompt", Place::listingAtItsPagePrompt},
                                     Activity{"ListingInsideAReplyLine", Place::listingInsideAReplyLine},
                                     Activity{"DownloadFromASlowPrinter", Place::downloadFromASlowPrinter},
                                     Activity{"DownloadHeldByXoff", Place::downloadHeldByXoff},
                                     Activity{"DownloadOnAFullLine", Place::downloadOnAFullLine},
                                     Activity{"TerminalModeLogging", Place::terminalModeLogging},
                                     Activity{"FileNameField", Place::fileNameField},
                                     Activity{"TrapPause", Place::trapPause}),
                     testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM)),
    [](const testing::TestParamInfo<std::tuple<Activity, int>>& info) {
      return std::string(std::get<0>(info.param).name) + "_" + sigabbrev_np(std::get<1>(info.param));
    });

// ---- SIGPIPE and SIGXFSZ from outside change nothing: terminal mode goes on receiving
// and logging, and the program leaves the usual way with LOG.DAT complete.

TEST(IgnoredSignalE2E, SigpipeAndSigxfszFromOutsideChangeNothing) {
  ScratchDirectory dir;
  PrinterPty printer;
  UtilProcess::Options options;
  options.workingDirectory = dir.path().string();
  options.environment.push_back(printer.environment());
  UtilProcess util(options);
  util.alsoDrain(printer);
  ASSERT_TRUE(enterTerminalMode(util));
  ASSERT_TRUE(switchLoggingOn(util));
  printer.send("AB");
  ASSERT_TRUE(util.waitUntil([&] { return util.text(9, 7, 8) == "42"; })) << util.dump();
  util.signal(SIGPIPE);
  util.signal(SIGXFSZ);
  printer.send("C");
  ASSERT_TRUE(util.waitUntil([&] { return util.text(9, 10, 11) == "43"; })) << util.dump();
  ASSERT_TRUE(util.running());

  util.keyEsc();
  EXPECT_TRUE(leavesThroughTheExitPrompt(util, 2));
  EXPECT_EQ(maskLogTimes(dir.read("LOG.DAT")), logOpening() + logRow("ABC") + logClosing());
}

// ---- SIGWINCH: too small, then 80 x 25 again.

class ResizeE2E : public testing::Test {
 protected:
  ResizeE2E() : util(options()) { util.alsoDrain(printer); }
  UtilProcess::Options options() {
    UtilProcess::Options o;
    o.environment.push_back(printer.environment());
    o.workingDirectory = dir.path().string();
    return o;
  }
  bool noticeShown() {
    for (int r = 1; r <= util.screen().rows(); ++r)
      if (util.row(r).find("80 x 25") != std::string::npos) return true;
    return false;
  }
  void shrink() {
    util.resize(20, 60);
    ASSERT_TRUE(util.waitUntil([&] { return noticeShown(); })) << util.dump();
  }

  ScratchDirectory dir;
  PrinterPty printer;
  UtilProcess util;
};

TEST_F(ResizeE2E, TerminalModeGoesOnUnderTheNoticeAndComesBackWhole) {
  ASSERT_TRUE(enterTerminalMode(util));
  printer.send("HI");
  ASSERT_TRUE(util.waitUntil([&] { return util.text(9, 4, 8) == "48 49"; })) << util.dump();
  shrink();
  printer.send("!");  // shown underneath while the notice stands
  util.type("a");
  ASSERT_TRUE(printer.waitForBytes("a")) << "keys still reach the printer";

  util.resize(25, 80);
  const std::string row9 = utf8FromCp437("\xBA  48 49 21" + std::string(47, ' ') + "\xB3 HI!" + std::string(16, ' ') + "\xBA");
  ASSERT_TRUE(util.waitUntil([&] { return terminalScreenShown(util) && util.row(9) == row9; })) << util.dump();
  EXPECT_TRUE(util.waitForTextAt(5, 1, utf8FromCp437("\xBA a "))) << util.dump();
  EXPECT_TRUE(rowReads(util.screen(), 25, " " + statusLine()));
  util.keyEsc();
  EXPECT_TRUE(leavesThroughTheExitPrompt(util, 2));
  EXPECT_EQ(printer.received(), "a");
}

TEST_F(ResizeE2E, AListingAtItsPagePromptComesBackWholeAndGoesOn) {
  ASSERT_TRUE(waitForMainMenu(util)) << util.dump();
  util.keyEnter();
  ASSERT_TRUE(util.waitForText(4, "FLASH PROGRAMMING")) << util.dump();
  util.keyEnter();
  ASSERT_TRUE(util.waitForText(6, "LIST FLASH FILES")) << util.dump();
  util.keyEnter();
  ASSERT_TRUE(printer.waitForBytes("\x02WL\r")) << util.dump();
  std::string reply;
  for (int i = 1; i <= 15; ++i) reply += "LINE " + std::to_string(i) + "\r";
  printer.send(reply);
  ASSERT_TRUE(util.waitForText(23, "- More, Press any key. -")) << util.dump();
  shrink();

  util.resize(25, 80);
  const std::string rule = utf8FromCp437(std::string(80, '\xC4'));
  ASSERT_TRUE(util.waitUntil([&] {
    return util.row(12) == rule && util.row(24) == rule && util.row(13).starts_with("LINE 1 ") &&
           util.row(22).starts_with("LINE 10 ") && util.row(23).find("- More, Press any key. -") != std::string::npos;
  })) << util.dump();
  EXPECT_TRUE(rowReads(util.screen(), 1, std::string(11, ' ') + std::string(kTitle)));

  util.type(" ");
  ASSERT_TRUE(util.waitUntil([&] { return util.row(22).starts_with("LINE 15 "); })) << util.dump();
  // The listing ends with the silence; the list menu takes Esc, the flash menu Esc.
  ASSERT_TRUE(util.waitUntil([&] { return isInverse(util.cell(8, 56)) && util.text(8, 55, 55) != "<"; }))
      << util.dump();
  util.keyEsc();
  ASSERT_TRUE(util.waitUntil([&] { return util.row(13) == std::string(80, ' '); })) << util.dump();
  util.keyEsc();
  EXPECT_TRUE(leavesThroughTheExitPrompt(util));
}

}  // namespace
}  // namespace vostra::e2e
