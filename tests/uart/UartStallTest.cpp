// Esc on a line that takes nothing (its far end holds it still): a download, the close
// after one and terminal mode each give up at once, and the menu is back without waiting for the
// driver's queue, whatever the baud rate; closing would otherwise wait for the queue's
// time on the line and two seconds more (over 22 s at 300 baud).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "UartScenario.h"

namespace vostra::uart {
namespace {

using Clock = std::chrono::steady_clock;
using e2e::fault::labelBody;
using e2e::fault::terminalScreenShown;

// Esc to the menu, with room for a guest under TCG on a busy machine; the old wait was
// at least 2.6 s.
constexpr milliseconds kMenuBackWithin{1500};

// The baud rate's item in the setup sub-menu, and how the StatusLine names it.
struct Baud {
  int item;
  const char* portSpec;
  const char* name;
};

class UartStall : public UartScenario, public testing::WithParamInterface<Baud> {
 protected:
  // Boots with the line held and the baud rate of the case set.
  void bootHeld(const GuestCase& guest, std::optional<std::vector<std::string>> simulator) {
    boot(guest, 0, std::move(simulator));
    setUp(2, 5, GetParam().item, GetParam().portSpec);
  }
  // Esc, then the time until `back` holds.
  template <typename Predicate>
  milliseconds escUntil(Predicate back) {
    const auto pressed = Clock::now();
    util->keyEsc();
    EXPECT_TRUE(util->waitUntil(back, milliseconds(40000))) << util->dump();
    const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - pressed);
    std::printf("Esc to the menu at %s: %lld ms\n", GetParam().portSpec, static_cast<long long>(took.count()));
    return took;
  }
  void leave(int mainMenuItem) {
    line->setRate(1e6);
    endProgram(GetParam().portSpec, mainMenuItem);
  }
};

TEST_P(UartStall, EscInADownloadGivesUpAtOnce) {
  GuestCase guest;
  guest.files = {{"HELD.LBL", labelBody(4000)}};
  bootHeld(guest, std::vector<std::string>{});
  openFlashMenu();
  openDownloadMenu();
  chooseDownload(1);
  enterName("held");
  ASSERT_TRUE(util->waitForText(23, "Downloading Label Format: HELD.LBL")) << util->dump();
  util->settle(milliseconds(1000));  // the driver's queue full, the line stalled

  const std::string aborted = std::string(30, ' ') + "TRANSMISSION ABORTED";
  EXPECT_LT(escUntil([&] { return util->row(23).starts_with(aborted) && downloadMenuShows(1); }), kMenuBackWithin);
  EXPECT_LT(line->receivedCount() + line->waiting(), 4000u) << "the transfer did stall";
  util->keyEsc();
  ASSERT_TRUE(util->waitUntil([&] { return flashMenuShows(2); })) << util->dump();
  util->keyEsc();
  leave(1);
}

// A file small enough to go whole into the host's end of the line, the UART and the
// driver's queue: the download completes, and closing then waits on a line that takes
// nothing. Esc gives that wait up too.
TEST_P(UartStall, EscWhileClosingOnAHeldLineGivesUpTheWait) {
  GuestCase guest;
  guest.files = {{"TAIL.LBL", labelBody(700)}};
  bootHeld(guest, std::vector<std::string>{});
  openFlashMenu();
  openDownloadMenu();
  chooseDownload(1);
  enterName("tail");
  const std::string done = std::string(30, ' ') + "TAIL.LBL Downloaded";
  ASSERT_TRUE(util->waitUntil([&] { return util->row(23).starts_with(done); })) << util->dump();
  util->settle(milliseconds(1000));
  ASSERT_FALSE(downloadMenuShows(1)) << "the whole file left the driver: nothing to wait for";

  EXPECT_LT(escUntil([&] { return downloadMenuShows(1); }), kMenuBackWithin);
  util->keyEsc();
  ASSERT_TRUE(util->waitUntil([&] { return flashMenuShows(2); })) << util->dump();
  util->keyEsc();
  leave(1);
}

// Typing into terminal mode until a key's byte finds the driver's queue full: Esc then
// leaves at once, dropping what the line never took.
TEST_P(UartStall, EscInTerminalModeLeavesAtOnce) {
  bootHeld({}, std::nullopt);
  util->keyDown();
  ASSERT_TRUE(e2e::waitForMainMenu(*util, 2, GetParam().portSpec)) << util->dump();
  util->keyEnter();
  ASSERT_TRUE(util->waitUntil([&] { return terminalScreenShown(*util); })) << util->dump();
  // Lines until the host's end of the line stops growing, then more than the queue holds.
  for (std::size_t before = 0, typed = 0; typed < 4096; before = line->waiting(), typed += 76) {
    const std::string chunk(76, static_cast<char>('a' + typed / 76 % 26));
    util->type(chunk);
    ASSERT_TRUE(util->waitUntil([&] { return util->text(5, 3, 78) == chunk; })) << util->dump();
    util->settle(milliseconds(300));
    if (line->waiting() > 0 && line->waiting() == before) break;
  }
  util->type(std::string(600, 'z'));
  util->settle(milliseconds(1000));

  EXPECT_LT(escUntil([&] { return mainMenuOn(2); }), kMenuBackWithin);
  leave(2);
}

INSTANTIATE_TEST_SUITE_P(Held, UartStall,
                         testing::Values(Baud{1, "COM1:300,N,8,1", "Baud300"}, Baud{2, "COM1:1200,N,8,1", "Baud1200"},
                                         Baud{5, "COM1:9600,N,8,1", "Baud9600"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vostra::uart
