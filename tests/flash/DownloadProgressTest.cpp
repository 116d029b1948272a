// The progress of a long download on row 2: drawn when due over blank cells only, and
// the cells put back exactly when it goes; then in the download flows, seen while the
// printer holds the transfer with XOFF.

#include "flash/DownloadProgress.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <ostream>
#include <string>
#include <thread>

#include "flash/FlashFlowTest.h"
#include "flash/ImageDownload.h"
#include "flash/LabelDownload.h"
#include "support/ConsoleFixture.h"

namespace vostra {
namespace {

using namespace std::string_literals;

std::string bar(int filled) { return std::string(filled, '\xDB') + std::string(30 - filled, '\xB0'); }
// The indicator's 56 cells for `text`.
std::string indicator(const std::string& text) { return text + std::string(56 - text.size(), ' '); }

class DownloadProgressTest : public testing::ConsoleTest {
 protected:
  // Row 2 blank in a colour of its own, text around it, and the download's viewport
  // and cursor, in inverse colours.
  void SetUp() override {
    console.resetViewport();
    console.setColors(7, 1);
    console.clearScreen();
    console.moveCursor(1, 1);
    console.write("title row");
    console.moveCursor(3, 1);
    console.write("menus from row 3");
    console.setColors(0, 7);
    console.setViewport(22, 24);
    console.moveCursor(24, 1);
  }
  void expectTextFlowUnchanged(const char* when) {
    EXPECT_EQ(console.viewportTop(), 22) << when;
    EXPECT_EQ(console.viewportBottom(), 24) << when;
    EXPECT_EQ(console.cursorRow(), 24) << when;
    EXPECT_EQ(console.cursorColumn(), 1) << when;
    EXPECT_EQ(console.attribute(), 0x70) << when;
  }
};

TEST_F(DownloadProgressTest, ALongTransferShowsWhenDueAndLeavesTheCellsAsTheyWere) {
  const Screen before = console.screen();
  auto otherRowsAsBefore = [&] {
    for (int row = 1; row <= 25; ++row)
      for (int column = 1; column <= 80; ++column)
        if (row != 2 && !(console.screen().at(row, column) == before.at(row, column))) return false;
    return true;
  };
  {
    DownloadProgress progress(console, 9600, 960);  // ten seconds at the line's speed
    EXPECT_EQ(rowText(2, 13, 68), indicator("Sent   0%  " + bar(0) + "  0:10 left")) << "at once";
    EXPECT_EQ(attrAt(2, 13), 0x07);
    EXPECT_EQ(attrAt(2, 68), 0x07);
    EXPECT_EQ(attrAt(2, 12), 0x17) << "nothing beside the indicator";
    EXPECT_EQ(attrAt(2, 69), 0x17);
    EXPECT_TRUE(otherRowsAsBefore());
    expectTextFlowUnchanged("first picture");

    progress.sent(1);
    clock.advance(0.125);
    progress.sent(960);
    EXPECT_EQ(rowText(2, 13, 68), indicator("Sent   0%  " + bar(0) + "  0:10 left")) << "not due yet";
    clock.advance(0.125);
    progress.sent(961);
    EXPECT_EQ(rowText(2, 13, 68), indicator("Sent  10%  " + bar(3) + "  0:09 left")) << "a quarter second on";
    clock.advance(4.75);
    progress.sent(2400);  // held by XOFF: 480 bytes a second
    EXPECT_EQ(rowText(2, 13, 68), indicator("Sent  25%  " + bar(7) + "  0:15 left"));
    EXPECT_TRUE(otherRowsAsBefore());
    expectTextFlowUnchanged("later pictures");
  }
  EXPECT_EQ(console.screen().cells, before.cells) << "every cell as it was, colours too";
  expectTextFlowUnchanged("gone");
}

TEST_F(DownloadProgressTest, ATransferUnderASecondAtTheLineSpeedShowsNothing) {
  const Screen before = console.screen();
  {
    DownloadProgress progress(console, 959, 960);
    for (std::size_t sent = 1; sent <= 959; ++sent) {
      progress.sent(sent);
      clock.advance(0.01);
    }
    EXPECT_EQ(console.screen().cells, before.cells);
  }
  EXPECT_EQ(console.screen().cells, before.cells);
}

TEST_F(DownloadProgressTest, TextOnRowTwoKeepsTheIndicatorAway) {
  console.resetViewport();
  console.moveCursor(2, 68);
  console.write("x");
  console.setViewport(22, 24);
  console.moveCursor(24, 1);
  const Screen before = console.screen();
  {
    DownloadProgress progress(console, 32767, 960);
    progress.sent(1);
    clock.advance(1.0);
    progress.sent(2000);
    EXPECT_EQ(console.screen().cells, before.cells);
  }
  EXPECT_EQ(console.screen().cells, before.cells);
}

// The flows: a printer that sends XOFF as soon as the first byte reaches it, before it
// reads anything (so the transfer, longer than the pseudo-terminal holds, cannot end
// before the XOFF is there), then reads everything. Row 2 is looked at while the
// transfer is held; XON lets it finish.
struct FlowCase {
  const char* what;
  bool image;
  friend void PrintTo(const FlowCase& c, std::ostream* os) { *os << c.what; }
};

class DownloadProgressFlowTest : public testing::FlashFlowTest, public ::testing::WithParamInterface<FlowCase> {};

TEST_P(DownloadProgressFlowTest, RowTwoShowsTheProgressWhileHeldAndIsBlankAfter) {
  const FlowCase& c = GetParam();
  const std::string data(32767, 'A');
  writeFile(c.image ? "LONG.IMG" : "LONG.LBL", data);
  testing::PtyPair line;
  std::atomic<std::size_t> taken = 0;
  std::jthread printer([&line, &taken](std::stop_token stop) {
    bool stopped = false;
    char buffer[4096];
    while (!stop.stop_requested()) {
      pollfd fd{line.master(), POLLIN, 0};
      if (::poll(&fd, 1, 20) != 1) continue;
      if (!stopped) line.writeAll("\x13");
      stopped = true;
      ssize_t n = ::read(line.master(), buffer, sizeof buffer);
      if (n > 0) taken += static_cast<std::size_t>(n);
    }
  });
  std::string row2WhileHeld;
  watch = [&] {
    if (!channel.isOpen() || !row2WhileHeld.empty() || console.cursorRow() < 2) return;
    if (rowText(console.cursorRow() - 1).find("TRANSMISSION STOPPED") == std::string::npos) return;
    row2WhileHeld = rowText(2);
    line.writeAll("\x11");
  };
  terminal.typeText("long\r");
  if (c.image)
    downloadImage(session(), ".IMG", "I");
  else
    downloadLabelFormat(session());
  const std::size_t sent = data.size() + (c.image ? "\x02IAILONG\r"s : "\x02sALONG\r"s).size();
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
       taken < sent && std::chrono::steady_clock::now() < until;)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(taken, sent) << c.what;
  printer.request_stop();

  ASSERT_FALSE(row2WhileHeld.empty()) << c.what << ": the printer's XOFF was not seen";
  EXPECT_EQ(row2WhileHeld, std::string(12, ' ') + indicator("Sent   0%  " + bar(0) + "  0:35 left") +
                               std::string(12, ' '))
      << c.what << ": shown from the start; the clock has not moved since";
  EXPECT_EQ(rowText(2), std::string(80, ' ')) << c.what << ": gone after the download";
  for (int column = 1; column <= 80; ++column) EXPECT_EQ(attrAt(2, column), 0x07) << c.what << " column " << column;
  EXPECT_NE(rowText(23).find(c.image ? "LONG.IMG Downloaded" : "LONG.LBL Downloaded"), std::string::npos)
      << c.what << ": " << rowText(23);
}

INSTANTIATE_TEST_SUITE_P(Downloads, DownloadProgressFlowTest,
                         ::testing::Values(FlowCase{"Label", false}, FlowCase{"Image", true}),
                         [](const ::testing::TestParamInfo<FlowCase>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace vostra
