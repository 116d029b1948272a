// The screens of the README's short tour, taken from the real program against vostra-sim
// and compared with docs/screens/<name>.txt and with the README's copy of each, so that
// neither can drift from what the program shows. VOSTRA_UPDATE_SCREENS=1 writes the
// captures instead of comparing them (scripts/update-tour then rewrites the README).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "FlashScenario.h"

namespace vostra::e2e {
namespace {

const std::filesystem::path kSourceDir = VOSTRA_SOURCE_DIR;

bool updating() {
  const char* value = std::getenv("VOSTRA_UPDATE_SCREENS");
  return value != nullptr && std::string_view(value) == "1";
}

std::string readWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The 25 rows as the screen shows them, trailing blanks trimmed, one line each.
std::string screenText(const UtilProcess& util) {
  std::string text;
  for (int row = 1; row <= util.screen().rows(); ++row) {
    std::string line = util.row(row);
    line.erase(line.find_last_not_of(' ') + 1);
    text += line + "\n";
  }
  return text;
}

// What depends on the machine rather than the program: the current directory (the first
// line of a host file list) and the free space figure.
std::string masked(std::string text, const std::string& directory) {
  for (auto at = text.find(directory); at != std::string::npos; at = text.find(directory, at))
    text.replace(at, directory.size(), "<current directory>");
  static const std::regex freeSpace(" [0-9]+ Bytes free");
  return std::regex_replace(text, freeSpace, " <n> Bytes free");
}

// The words of `text` separated by single blanks.
std::string words(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    at = text.find_first_not_of(' ', at);
    if (at == std::string_view::npos) break;
    std::size_t end = std::min(text.find(' ', at), text.size());
    out += (out.empty() ? "" : " ") + std::string(text.substr(at, end - at));
    at = end;
  }
  return out;
}

// The byte fields of TX lines of a transcript ("<hh> <hh> ..."), as one list.
std::string hexOf(const std::vector<std::string>& lines) {
  std::string all;
  for (const auto& line : lines) all += " " + line;
  return words(all);
}

// The README block that holds the capture `name`, between its marker comments.
std::string readmeBlock(const std::string& readme, std::string_view name) {
  const std::string open = "<!-- screen:" + std::string(name) + " -->\n";
  const std::string close = "<!-- /screen -->";
  auto begin = readme.find(open);
  if (begin == std::string::npos) return "(no marker " + open + ")";
  begin += open.size();
  auto end = readme.find(close, begin);
  if (end == std::string::npos) return "(no end marker after " + open + ")";
  return readme.substr(begin, end - begin);
}

class TourE2E : public FlashScenario {
 protected:
  void SetUp() override {
    FlashScenario::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    for (const char* name : {"SAMPLE.LBL", "SHIP1.LBL", "LOGO.PCX", "LOGO.IMG"}) {
      std::string bytes = sampleFile(name);
      ASSERT_FALSE(bytes.empty()) << "samples/" << name << " is missing";
      dir.write(name, bytes);
    }
  }

  // The hex entries of the terminal mode panel (rows 9 to 21), separated by blanks.
  std::string panelHex() const {
    std::string all;
    for (int row = 9; row <= 21; ++row) all += util->text(row, 2, 57);
    return words(all);
  }

  // Compares the screen with docs/screens/<name>.txt and with its README block, or
  // writes the file when refreshing.
  void capture(std::string_view name) {
    const auto file = kSourceDir / "docs" / "screens" / (std::string(name) + ".txt");
    auto text = [&] { return masked(screenText(*util), dir.path().string()); };
    if (updating()) {
      // The screen is painted in steps (at most every 20 ms): let the last one land.
      util->settle(milliseconds(500));
      std::filesystem::create_directories(file.parent_path());
      std::ofstream(file, std::ios::binary) << text();
      return;
    }
    const std::string expected = readWhole(file);
    util->waitUntil([&] { return text() == expected; });  // on timeout the check below tells
    EXPECT_EQ(expected, text()) << file << " differs from the program's screen; refresh with scripts/update-tour\n"
                                     << util->dump();
    EXPECT_EQ(readmeBlock(readWhole(kSourceDir / "README.md"), name), "```text\n" + text() + "```\n")
        << "README.md's copy of " << name << " differs from the program's screen; refresh with scripts/update-tour";
  }
};

TEST_F(TourE2E, MainMenu) { capture("main-menu"); }

TEST_F(TourE2E, SetupSubMenu) {
  moveTo(1, 3);
  util->keyEnter();
  ASSERT_TRUE(util->waitUntil(
      [&] { return util->text(8, 27, 44) == "    SETUP MENU    " && isInverse(util->cell(11, 27)); }))
      << util->dump();
  util->keyEnter();  // "    Baud Rate     ": its sub-menu opens on 9600
  ASSERT_TRUE(util->waitUntil([&] { return isInverse(util->cell(15 + 5, 43)); })) << util->dump();
  capture("setup-baud-rate");
}

TEST_F(TourE2E, LabelFormatListing) {
  openFlashMenu();
  util->keyEnter();  // "List Flash Files"
  ASSERT_TRUE(util->waitUntil([&] { return listMenuShows(1); })) << util->dump();
  util->keyEnter();  // "Label Formats"
  ASSERT_TRUE(util->waitUntil([&] {
    return listMenuShows(1) && util->text(8, 55, 55) != "<" && util->text(13, 1, 5) == "B LBL";
  })) << util->dump();
  capture("list-label-formats");
}

TEST_F(TourE2E, LabelFormatDownload) {
  openFlashMenu();
  openDownloadMenu();
  chooseDownload(1);
  enterName("sample");
  ASSERT_TRUE(util->waitUntil(
      [&] { return util->row(23).find("SAMPLE.LBL Downloaded") != std::string::npos && downloadMenuShows(1); }))
      << util->dump();
  capture("download-sample");
}

TEST_F(TourE2E, TerminalModeDirectoryRequest) {
  util->keyDown();
  util->keyEnter();
  ASSERT_TRUE(util->waitForText(2, "<Alt><1> = Transmit <Esc> Character")) << util->dump();
  util->keyCtrl('b');
  util->type("WL");
  util->keyEnter();
  // The panel is complete when it shows every byte the simulator sent back, the last
  // one the CR that ends the reply's last line; then nothing more may arrive.
  ASSERT_TRUE(waitForTranscript("CMD DirectoryRequest")) << transcript();
  auto complete = [&] {
    const std::string sent = hexOf(transcriptLines(transcript(), "TX"));
    return sent.ends_with("0D") && panelHex() == sent;
  };
  ASSERT_TRUE(util->waitUntil(complete)) << transcript() << util->dump();
  util->settle();
  ASSERT_TRUE(complete()) << "the reply went on after its last CR\n" << util->dump();
  capture("terminal-directory");
}

}  // namespace
}  // namespace vostra::e2e
