#pragma once
// A flash programming scenario on the real binaries: vostra-util in its terminal, in a
// scratch directory, with vostra-sim as the printer writing its transcript there. The
// transcript tells exactly which bytes reached the printer and what it made of them.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "FirstScreen.h"
#include "Harness.h"

namespace vostra::e2e {

// Every byte of the RX lines of a transcript, in order ("<t> RX <offset> <hh> ...").
inline std::string transcriptBytes(const std::string& transcript) {
  std::string bytes;
  std::istringstream lines(transcript);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string time, kind, offset;
    fields >> time >> kind >> offset;
    if (kind != "RX") continue;
    for (std::string hex; fields >> hex;) bytes += static_cast<char>(std::stoi(hex, nullptr, 16));
  }
  return bytes;
}

// The lines of `transcript` of one kind ("CMD", "PRINT", "LOST", ...), without time and kind.
inline std::vector<std::string> transcriptLines(const std::string& transcript, std::string_view kind) {
  std::vector<std::string> found;
  std::istringstream lines(transcript);
  const std::string marker = " " + std::string(kind) + " ";
  for (std::string line; std::getline(lines, line);)
    if (auto at = line.find(marker); at != std::string::npos && at == line.find(' '))
      found.push_back(line.substr(at + marker.size()));
  return found;
}

// The file of the samples folder, as committed.
inline std::string sampleFile(std::string_view name) {
  std::ifstream in(std::string(VOSTRA_SOURCE_DIR) + "/samples/" + std::string(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FlashScenario : public testing::Test {
 protected:
  // The simulator's options, besides its transcript.
  virtual std::vector<std::string> simulatorOptions() const { return {}; }

  void SetUp() override {
    if (!SimulatorProcess::available()) GTEST_SKIP() << "vostra-sim is not built";
    std::vector<std::string> arguments = simulatorOptions();
    arguments.insert(arguments.end(), {"--log", dir.file("transcript.txt")});
    sim = std::make_unique<SimulatorProcess>(arguments);
    UtilProcess::Options options;
    options.workingDirectory = dir.path().string();
    options.environment.push_back(sim->environment());
    util = std::make_unique<UtilProcess>(options);
    util->alsoDrain(*sim);
    ASSERT_TRUE(waitForMainMenu(*util)) << util->dump();
  }

  std::string transcript() const { return dir.read("transcript.txt"); }
  std::string received() const { return transcriptBytes(transcript()); }
  std::vector<std::string> commands() const { return transcriptLines(transcript(), "CMD"); }
  std::vector<std::string> printed() const { return transcriptLines(transcript(), "PRINT"); }
  // Waits until the transcript holds a line with `text`.
  bool waitForTranscript(std::string_view text) {
    return util->waitUntil([&] { return transcript().find(text) != std::string::npos; });
  }

  // ---- Screens.
  bool mainMenuOn(int item) const { return static_cast<bool>(mainMenuShows(util->screen(), item)); }
  bool flashMenuShows(int item) const {
    return util->text(4, 17, 34) == " FLASH PROGRAMMING" && isInverse(util->cell(5 + item, 17)) &&
           isInverse(util->cell(5 + item, 34));
  }
  // The list or download menu (box at row 5, column 54) titled `title` on `item`.
  bool subMenuShows(std::string_view title, int item) const {
    return util->text(6, 56, 73) == title && isInverse(util->cell(7 + item, 56)) &&
           isInverse(util->cell(7 + item, 73));
  }
  bool downloadMenuShows(int item) const { return subMenuShows("  DOWNLOAD FILES  ", item); }
  bool listMenuShows(int item) const { return subMenuShows(" LIST FLASH FILES ", item); }

  // ---- Moving about. Each waits for the screen it leads to.
  void moveTo(int from, int to) {
    for (int i = from; i < to; ++i) util->keyDown();
    for (int i = from; i > to; --i) util->keyUp();
  }
  // The highlighted item of the flash menu (rows 6 to 10) or of the list or download
  // menu (rows 8 to 10); 0 for none.
  int flashHighlighted() const { return highlightedIn(6, 17, 5); }
  int subMenuHighlighted() const { return highlightedIn(8, 56, 3); }

  // From the main menu on item 1: the flash menu, on whichever item it remembers.
  void openFlashMenu() {
    ASSERT_TRUE(util->waitUntil([&] { return mainMenuOn(1); })) << util->dump();
    util->keyEnter();
    ASSERT_TRUE(util->waitUntil([&] { return flashMenuShows(flashHighlighted()); })) << util->dump();
  }
  // From the flash menu: the download menu.
  void openDownloadMenu() {
    moveTo(flashHighlighted(), 2);
    ASSERT_TRUE(util->waitUntil([&] { return flashMenuShows(2); })) << util->dump();
    util->keyEnter();
    ASSERT_TRUE(util->waitUntil([&] { return downloadMenuShows(subMenuHighlighted()); })) << util->dump();
  }
  // From the download menu: item `item`, then (unless the file list is to fail) the file
  // name prompt.
  void chooseDownload(int item, bool prompted = true) {
    moveTo(subMenuHighlighted(), item);
    ASSERT_TRUE(util->waitUntil([&] { return downloadMenuShows(item); })) << util->dump();
    util->keyEnter();
    if (prompted) {
      ASSERT_TRUE(util->waitForTextAt(23, 20, "Enter Filename")) << util->dump();
    }
  }
  // Types a file name and Enter (names shorter than eight characters).
  void enterName(std::string_view name) {
    util->type(name);
    util->keyEnter();
  }

  // In setup mode (from the main menu on item 1 and back to it): item `setupItem` of the
  // setup menu, then item `choice` of its sub-menu, which opens on `current`.
  void setUp(int setupItem, int current, int choice, std::string_view statusFragment) {
    ASSERT_TRUE(util->waitUntil([&] { return mainMenuOn(1); })) << util->dump();
    moveTo(1, 3);
    util->keyEnter();
    ASSERT_TRUE(util->waitUntil([&] {
      return util->text(8, 27, 44) == "    SETUP MENU    " && isInverse(util->cell(9 + setupItem_, 27));
    })) << util->dump();
    moveTo(setupItem_, setupItem);
    setupItem_ = setupItem;  // the setup menu reopens on the item chosen
    util->keyEnter();
    ASSERT_TRUE(util->waitUntil([&] { return isInverse(util->cell(15 + current, 43)); })) << util->dump();
    moveTo(current, choice);
    util->keyEnter();
    ASSERT_TRUE(util->waitForText(25, statusFragment)) << util->dump();
    util->keyEsc();
    ASSERT_TRUE(util->waitUntil([&] { return mainMenuOn(3); })) << util->dump();
    moveTo(3, 1);
  }
  // The naming sub-menu opens on the mode chosen last (1 at first).
  void setNamingMode(int mode, int opensOn) {
    static const char* const texts[] = {"Save with DOS Filename", "Save with Name in File",
                                        "Save as MEMID for 6140"};
    setUp(8, opensOn, mode, texts[mode - 1]);
  }
  void enableSampleLabel() { setUp(6, 1, 2, "Print Download"); }
  void invertImages() { setUp(7, 1, 2, "Invert Graphics"); }

  ScratchDirectory dir;
  std::unique_ptr<SimulatorProcess> sim;
  std::unique_ptr<UtilProcess> util;

 private:
  int highlightedIn(int firstRow, int column, int items) const {
    for (int item = 1; item <= items; ++item)
      if (isInverse(util->cell(firstRow + item - 1, column))) return item;
    return 0;
  }

  int setupItem_ = 2;  // the setup menu opens on "    Baud Rate     "
};

}  // namespace vostra::e2e
