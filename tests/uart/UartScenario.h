#pragma once
// A scenario on the real serial line: vostra-util in a QEMU guest on a kernel 8250 UART,
// its console read through libvterm like any e2e test, COM1 a PacedLine whose far end is
// vostra-sim (with its transcript, as in the e2e flash scenarios) or the test itself.
// Every case boots a guest of its own with the files it needs.
//
//   boot(guest, lineRate(9600));             // a GuestCase; vostra-sim as the printer
//   openFlashMenu(); ...                      // the FlashScenario moves, as in tests/e2e
//   EXPECT_EQ(line->received(), expected);    // the wire
//   auto results = endProgram();              // Esc, Yes; the guest's results

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "FaultE2ETest.h"
#include "FlashScenario.h"
#include "Guest.h"
#include "PacedLine.h"

namespace vostra::uart {

using e2e::milliseconds;

// Booting under TCG takes some 4 s alone and several times that with every core busy.
inline constexpr milliseconds kBootTimeout{120000};

// The line's pace for a baud rate: ten bits a byte.
constexpr double lineRate(int baud) { return baud / 10.0; }

// What uart-monitor saw on /dev/ttyS1.
struct MonitorReport {
  int outqMax = -1;                      // the largest TIOCOUTQ
  std::map<std::string, int> settings;   // "9600 7E1" -> the largest TIOCOUTQ under it

  // The largest queue seen under `setting`; -1 when the port never had it.
  int outqUnder(const std::string& setting) const {
    const auto found = settings.find(setting);
    return found == settings.end() ? -1 : found->second;
  }
};

inline MonitorReport parseMonitor(const std::string& text) {
  MonitorReport report;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    if (kind == "outq-max") {
      fields >> report.outqMax;
    } else if (kind == "setting") {
      std::string speed, frame, label;
      long samples = 0;
      int outq = 0;
      fields >> speed >> frame >> label >> samples >> label >> outq;
      report.settings[speed + " " + frame] = outq;
    }
  }
  return report;
}

class UartScenario : public e2e::FlashScenario {
 protected:
  void SetUp() override {
    ASSERT_FALSE(guestKernel().empty()) << "no kernel: install linux-image-amd64 (scripts/deps.sh)";
    ASSERT_FALSE(guestEmulator().empty()) << "no qemu-system-x86_64: install qemu-system-x86";
    ASSERT_TRUE(std::filesystem::exists(VOSTRA_UART_INITRAMFS)) << "build the target uart_initramfs";
  }

  // Boots the guest with COM1 paced at `bytesPerSecond`, vostra-sim with `simulator`
  // options at the far end (none: the test is the printer), and waits for the main menu.
  void boot(const GuestCase& guest, double bytesPerSecond,
            std::optional<std::vector<std::string>> simulator = std::vector<std::string>{}) {
    std::string device;
    if (simulator) {
      simulator->insert(simulator->end(), {"--log", dir.file("transcript.txt")});
      sim = std::make_unique<e2e::SimulatorProcess>(*simulator);
      device = sim->devicePath();
    }
    line = std::make_unique<PacedLine>(dir.path() / "line", bytesPerSecond, device);
    util = std::make_unique<e2e::UtilProcess>(guestOptions(guest, dir.path(), line->path()));
    if (sim) util->alsoDrain(*sim);
    ASSERT_TRUE(util->waitUntil([&] { return mainMenuOn(1); }, kBootTimeout)) << util->dump();
  }

  // Esc and Yes at the main menu (on `item`, with `portSpec` on the StatusLine): the
  // program ends with status 0, the guest sends its results and powers off.
  std::map<std::string, std::string> endProgram(std::string_view portSpec = "COM1:9600,N,8,1", int item = 1) {
    EXPECT_TRUE(e2e::waitForMainMenu(*util, item, portSpec)) << util->dump();
    util->keyEsc();
    EXPECT_TRUE(util->waitForTextAt(10, 43, "       Yes        ")) << util->dump();
    util->keyEnter();
    const auto status = util->waitExit(milliseconds(60000));
    EXPECT_TRUE(status && *status == e2e::ExitStatus::exitedWith(0)) << util->dump();
    auto sent = results();
    EXPECT_EQ(sent["STATUS"], "0\n") << "the program's own exit status";
    return sent;
  }
  std::map<std::string, std::string> results() const { return guestResults(dir.path()); }

  std::unique_ptr<PacedLine> line;
};

}  // namespace vostra::uart
