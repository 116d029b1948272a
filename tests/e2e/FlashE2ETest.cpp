// The flash programming menu on the real binaries: listings of what vostra-sim holds, the
// module operations as bytes on the line, Print Sample Label, a printer that does not
// answer and one that floods the receive queue.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FaultE2ETest.h"
#include "FlashScenario.h"

namespace vostra::e2e {
namespace {

const std::string kRule = utf8FromCp437(std::string(80, '\xC4'));

// A directory line as the simulator writes it, up to its size column.
std::string listed(std::string_view module, std::string_view kind, std::string_view name) {
  std::string line = std::string(module) + " " + std::string(kind) + " " + std::string(name);
  return line + std::string(6 + 16 - line.size(), ' ');
}

class FlashE2E : public FlashScenario {
 protected:
  // From the flash menu on `from`: the list menu, which opens on `opensOn`.
  void openList(int from, int opensOn = 1) {
    moveTo(from, 1);
    ASSERT_TRUE(util->waitUntil([&] { return flashMenuShows(1); })) << util->dump();
    util->keyEnter();
    ASSERT_TRUE(util->waitUntil([&] { return listMenuShows(opensOn); })) << util->dump();
  }
  // From the list menu on `from`: item `item`, then the end of its listing, when the list
  // menu is shown again (on the chosen item, without brackets).
  void listItem(int from, int item) {
    moveTo(from, item);
    ASSERT_TRUE(util->waitUntil([&] { return listMenuShows(item); })) << util->dump();
    util->keyEnter();
    // The chosen item is marked while the listing runs (at least the half second of
    // silence that ends it).
    ASSERT_TRUE(util->waitForTextAt(7 + item, 55, "<")) << util->dump();
    ASSERT_TRUE(util->waitUntil([&] {
      return listMenuShows(item) && util->row(12) == kRule && util->row(24) == kRule &&
             !util->row(13).starts_with(" ");
    })) << util->dump();
  }
  // Leaves the list menu on `item`: the flash menu again, rows 11 to 24 blank.
  void leaveList(int item) {
    ASSERT_TRUE(util->waitUntil([&] { return listMenuShows(item); })) << util->dump();
    util->keyEsc();
    ASSERT_TRUE(util->waitUntil([&] { return flashMenuShows(1) && util->row(13) == std::string(80, ' '); }))
        << util->dump();
  }
  // From the flash menu on `from`: confirms item `item` (4 copy, 5 clear) with Yes.
  void confirmModule(int from, int item) {
    moveTo(from, item);
    ASSERT_TRUE(util->waitUntil([&] { return flashMenuShows(item); })) << util->dump();
    util->keyEnter();
    ASSERT_TRUE(util->waitUntil([&] { return isInverse(util->cell(15, 32)); })) << util->dump();
    util->keyDown();
    ASSERT_TRUE(util->waitUntil([&] { return isInverse(util->cell(16, 32)); })) << util->dump();
    util->keyEnter();
    ASSERT_TRUE(util->waitUntil([&] { return flashMenuShows(item) && util->row(13) == std::string(80, ' '); }))
        << util->dump();
  }
};

TEST_F(FlashE2E, ListsWhatThePrinterHoldsOfEachKind) {
  openFlashMenu();
  openList(1);
  listItem(1, 1);
  EXPECT_EQ(util->text(13, 1, 22), listed("B", "LBL", "DEMO"));
  EXPECT_EQ(util->text(14, 1, 22), listed("B", "LBL", "PRICE TAG"));
  EXPECT_EQ(util->text(15, 1, 22), listed("B", "LBL", "SHIPPING"));
  EXPECT_TRUE(rowReads(util->screen(), 16, ""));
  // The listing stands below the list menu until the next choice.
  EXPECT_TRUE(util->row(12) == kRule && util->row(24) == kRule) << util->dump();

  listItem(1, 2);
  EXPECT_EQ(util->text(13, 1, 22), listed("B", "PCX", "DOT"));
  EXPECT_TRUE(rowReads(util->screen(), 14, ""));
  listItem(2, 3);
  EXPECT_EQ(util->text(15, 1, 22), listed("B", "FNT", "SANS BOLD 14"));
  EXPECT_EQ(util->text(13, 1, 22), listed("B", "FNT", "MONO 12"));
  EXPECT_EQ(util->text(14, 1, 22), listed("B", "FNT", "SANS 10"));
  leaveList(3);
  EXPECT_EQ(received(), "\x02WL\r\x02WG\r\x02WF\r");
}

TEST_F(FlashE2E, CopyAndClearPutExactlyTheirBytesOnTheLine) {
  openFlashMenu();
  confirmModule(1, 4);
  ASSERT_TRUE(waitForTranscript("CMD CopyModuleBToA")) << transcript();
  EXPECT_EQ(received(), "\x02" "C\r\r");

  openList(4);
  listItem(1, 1);
  EXPECT_EQ(util->text(13, 1, 22), listed("A", "LBL", "DEMO")) << "module A holds the copies";
  leaveList(1);

  confirmModule(1, 5);
  ASSERT_TRUE(waitForTranscript("CMD ClearModuleA")) << transcript();
  EXPECT_EQ(received(), "\x02" "C\r\r\x02WL\r\x02qA\r\r");
  openList(5);
  listItem(1, 1);
  EXPECT_EQ(util->text(13, 1, 22), listed("B", "LBL", "DEMO")) << "module A is empty again";
}

TEST_F(FlashE2E, NoAndEscInTheConfirmationsSendNothing) {
  openFlashMenu();
  moveTo(1, 4);
  util->keyEnter();  // " Copy Mod B to A? " on No
  ASSERT_TRUE(util->waitForTextAt(13, 32, " Copy Mod B to A? ")) << util->dump();
  util->keyEnter();
  ASSERT_TRUE(util->waitUntil([&] { return flashMenuShows(4) && util->row(13) == std::string(80, ' '); }));
  util->keyDown();
  util->keyEnter();  // "  CLEAR MODULE A? "
  ASSERT_TRUE(util->waitForTextAt(13, 32, "  CLEAR MODULE A? ")) << util->dump();
  util->keyEsc();
  ASSERT_TRUE(util->waitUntil([&] { return flashMenuShows(5) && util->row(13) == std::string(80, ' '); }));
  util->settle();
  EXPECT_EQ(received(), "");
}

TEST_F(FlashE2E, PrintSampleLabelPrintsTheStoredFormatByName) {
  openFlashMenu();
  moveTo(1, 3);
  util->keyEnter();
  ASSERT_TRUE(util->waitForTextAt(14, 50, "Enter Label Format Name:")) << util->dump();
  EXPECT_EQ(util->text(13, 1, 22), listed("B", "LBL", "DEMO"));
  util->type("price tag");
  util->keyEnter();
  ASSERT_TRUE(waitForTranscript("PRINT kind=stored")) << transcript();
  EXPECT_EQ(received(), "\x02WL\r\x02L\rrPRICE TAG\rE\r");
  EXPECT_EQ(printed(), (std::vector<std::string>{"kind=stored name=\"PRICE TAG\" found=yes"}));
  const std::string printing = std::string(24, ' ') + "Printing Label Format: PRICE TAG";
  ASSERT_TRUE(util->waitUntil([&] { return flashMenuShows(3) && util->row(14).starts_with(printing); }))
      << util->dump();
  EXPECT_TRUE(rowReads(util->screen(), 14, printing));
}

class SilentPrinterE2E : public FlashE2E {
 protected:
  std::vector<std::string> simulatorOptions() const override { return {"--no-reply"}; }
};

TEST_F(SilentPrinterE2E, PrintSampleLabelGoesNoFurtherThanNoResponse) {
  openFlashMenu();
  moveTo(1, 3);
  util->keyEnter();
  ASSERT_TRUE(util->waitForTextAt(15, 29, "No Response From Printer")) << util->dump();
  ASSERT_TRUE(util->waitUntil([&] { return flashMenuShows(3); })) << util->dump();
  util->settle();
  EXPECT_EQ(util->text(14, 50, 73), std::string(24, ' ')) << "no name is asked for";
  EXPECT_TRUE(rowReads(util->screen(), 15, std::string(28, ' ') + "No Response From Printer"))
      << "the message stays under the flash menu";
  EXPECT_EQ(received(), "\x02WL\r");
}

// ---- A full printer: 300 label formats, some 9 KB of directory, far more than the
// 512-byte receive queue. The operator reads the first page for a while; every line is
// listed after the key, ten to a page, none lost.

class FullPrinterE2E : public FlashE2E {
 protected:
  static constexpr int kFormats = 300;
  static std::string formatName(int i) { return "FMT" + std::to_string(1000 + i).substr(1); }
  std::vector<std::string> simulatorOptions() const override {
    std::string flash = "vostra-sim flash 1\n";
    for (int i = 1; i <= kFormats; ++i) flash += "A L - " + formatName(i) + " -\n";
    dir.write("flash.state", flash);
    return {"--state", dir.file("flash.state")};
  }
  // Rows 13 to 22 hold the ten lines from format `from` on.
  bool tenLinesFrom(int from) const {
    for (int i = 0; i < 10; ++i)
      if (!util->row(13 + i).starts_with(listed("A", "LBL", formatName(from + i)))) return false;
    return true;
  }
};

TEST_F(FullPrinterE2E, EveryLineOfAFullDirectoryIsListedAfterALongPause) {
  openFlashMenu();
  openList(1);
  util->keyEnter();  // Label Formats
  const std::string prompt = "- More, Press any key. -";
  for (int page = 1; page < kFormats / 10; ++page) {
    ASSERT_TRUE(util->waitUntil([&] {
      return tenLinesFrom(page * 10 - 9) && util->row(23).find(prompt) != std::string::npos;
    })) << "page " << page << "\n" << util->dump();
    if (page == 1) util->settle(milliseconds(2000));  // the operator reads the first page
    util->type(" ");
  }
  ASSERT_TRUE(util->waitUntil([&] { return tenLinesFrom(kFormats - 9) && listMenuShows(1); })) << util->dump();
  EXPECT_TRUE(rowReads(util->screen(), 23, ""));
  EXPECT_EQ(received(), "\x02WL\r");
  leaveList(1);
  util->keyEsc();
  EXPECT_TRUE(fault::leavesThroughTheExitPrompt(*util));
}

class FloodingPrinterE2E : public FlashE2E {
 protected:
  std::vector<std::string> simulatorOptions() const override { return {"--flood", "3000"}; }
};

TEST_F(FloodingPrinterE2E, AnOverflowAtThePagePromptRestartsTheProgramUsable) {
  openFlashMenu();
  util->keyEnter();
  ASSERT_TRUE(util->waitUntil([&] { return listMenuShows(1); })) << util->dump();
  util->keyEnter();
  // The flood (84 KB) fills the receive queue faster than any listing reads it, beyond
  // the replies a listing keeps while a page waits for its key: the overflow comes with
  // the line after one of the first page prompts.
  const auto boxShown = [&] { return util->row(14).find("COMMUNICATION BUFFER OVERFLOW ERROR") != std::string::npos; };
  const auto promptShown = [&] { return util->row(23).find("- More, Press any key. -") != std::string::npos; };
  for (int prompts = 0; prompts < 20 && !boxShown(); ++prompts) {
    ASSERT_TRUE(util->waitUntil([&] { return boxShown() || promptShown(); })) << util->dump();
    if (boxShown()) break;
    const std::string page = util->row(13);
    util->type(" ");
    ASSERT_TRUE(util->waitUntil([&] { return boxShown() || util->row(13) != page; })) << util->dump();
  }
  const std::string top = "\xC9" + std::string(36, '\xCD') + "\xBB";
  const std::string bottom = "\xC8" + std::string(36, '\xCD') + "\xBC";
  ASSERT_TRUE(util->waitUntil([&] { return boxShown() && util->row(15).find(utf8FromCp437(bottom)) != std::string::npos; }))
      << util->dump();
  EXPECT_TRUE(regionReads(util->screen(), 12,
                          {"", boxRow(22, top), boxRow(22, "\xBA COMMUNICATION BUFFER OVERFLOW ERROR\xBA"),
                           boxRow(22, bottom), ""}));
  for (int row : {1, 25}) EXPECT_TRUE(rowReads(util->screen(), row, "")) << row;

  // The restart: the first screen with the defaults, and every part of it works.
  ASSERT_TRUE(waitForMainMenu(*util)) << util->dump();
  openFlashMenu();
  confirmModule(1, 4);
  ASSERT_TRUE(waitForTranscript("CMD CopyModuleBToA")) << transcript();
  util->keyEsc();
  EXPECT_TRUE(fault::leavesThroughTheExitPrompt(*util));
}

}  // namespace
}  // namespace vostra::e2e
