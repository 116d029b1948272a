/*
 * Lists files of a scratch directory through listDirectory and compares the rows that appear on
 * the console. The listing hands its lines to a sink, here showOnConsole, which writes each with a
 * line end. The path comes first, then the entries four to a row, then the free space, so the
 * expected row numbers follow from the number of files. InjectingFileSystem supplies a fixed free
 * space and makes directory reads fail on demand.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "platform/screen/Console.h"
#include "platform/base/ErrorCondition.h"
#include "platform/files/HostFile.h"
#include "platform/HostFileFixtures.h"
#include "support/ConsoleFixture.h"

namespace vostra {
namespace {

using testing::InjectingFileSystem;
using testing::ScratchDirectory;
using testing::writeFile;

using testing::padded;

// "DEMO    .LBL      " for DEMO.LBL.
std::string entry(std::string base, std::string ext, bool directory = false) {
  // An entry takes 18 columns: 8 for the base, 4 for the extension with its dot and 6 for the mark
  // or blanks. Four entries take 72 of the 80. Longer parts would be cut here, so the callers pass
  // names that fit.
  base.resize(8, ' ');
  ext.resize(4, ' ');
  return base + ext + (directory ? "<DIR> " : "      ");
}

class DirectoryListingTest : public testing::ConsoleTest {
 protected:
  DirectoryListingTest() {
    console.resetViewport();
    console.clearScreen();
    // With a fixed number, the free space line is the same on every machine.
    fs.fixedFreeBytes = 123456;
  }

  // Gives the number of the condition the listing raises, or 0. Lines written before the failure
  // stay on the console, where the tests look for them.
  int listingCondition(std::string_view pattern) {
    try {
      listDirectory(fs, pattern, showOnConsole);
    } catch (const ErrorCondition& condition) {
      return condition.number();
    }
    return 0;
  }

  // The lines as the file selection shows them: each written with a line end.
  const LineSink showOnConsole = [this](std::string_view line) { console.writeLine(line); };

  // The path is read at each call because a test can change to another scratch directory after the
  // fixture's own.
  static std::string currentPath() { return padded(std::filesystem::current_path().string()); }

  ScratchDirectory scratch;
  InjectingFileSystem fs;
};

TEST_F(DirectoryListingTest, EntriesStandFourToARowThenTheFreeSpace) {
  struct Case {
    std::vector<std::string> files;
    std::vector<std::string> rows;  // rows 2 onwards
  };
  // Four files fill row 2 exactly, and an empty row 3 then precedes the free space on row 4. One
  // or five files end in a partly filled row, and the free space follows directly.
  const Case cases[] = {
      {{"DEMO.LBL"}, {padded(entry("DEMO", ".LBL")), padded(" 123456 Bytes free")}},
      {{"A.LBL", "B.LBL", "C.LBL", "D.LBL"},
       {padded(entry("A", ".LBL") + entry("B", ".LBL") + entry("C", ".LBL") + entry("D", ".LBL")),
        padded(""), padded(" 123456 Bytes free")}},
      {{"A.LBL", "B.LBL", "C.LBL", "D.LBL", "E.LBL"},
       {padded(entry("A", ".LBL") + entry("B", ".LBL") + entry("C", ".LBL") + entry("D", ".LBL")),
        padded(entry("E", ".LBL")), padded(" 123456 Bytes free")}},
  };
  for (const auto& c : cases) {
    // Each case gets its own directory, so files of the case before cannot match the pattern.
    ScratchDirectory directory;
    for (const auto& name : c.files) writeFile(name, "x");
    writeFile("OTHER.PCX", "x");
    console.clearScreen();
    console.moveCursor(1, 1);
    listDirectory(fs, "*.LBL", showOnConsole);
    EXPECT_EQ(rowText(1), currentPath());
    for (std::size_t i = 0; i < c.rows.size(); ++i)
      EXPECT_EQ(rowText(static_cast<int>(i) + 2), c.rows[i]) << c.files.size() << " files, row " << i + 2;
    EXPECT_EQ(rowText(static_cast<int>(c.rows.size()) + 2), padded(""));
  }
}

TEST_F(DirectoryListingTest, NoMatchWritesTheDirectoryLineThenFileNotFound) {
  writeFile("DEMO.LBL", "x");
  // The path is already out when the search finds no match. No free space line follows it.
  EXPECT_EQ(listingCondition("*.PCX"), 53);
  EXPECT_EQ(rowText(1), currentPath());
  EXPECT_EQ(rowText(2), padded(""));
}

TEST_F(DirectoryListingTest, OnlyVisibleEightThreeNamesAreListedUpperCasedAndSorted) {
  // Left out are the name with a leading dot, the base of more than eight letters, the name with a
  // space, the extension of four letters, and the two names that do not match. A directory is
  // listed too, with its mark.
  for (const char* name : {"zz.lbl", "Mid.Lbl", ".HIDDEN.LBL", "toolongname.lbl", "a b.lbl",
                           "AA.LBLX", "NOEXT", "AA.PCX", "aa.lbl"})
    writeFile(name, "x");
  std::filesystem::create_directory("sub.lbl");
  listDirectory(fs, "*.lbl", showOnConsole);
  EXPECT_EQ(rowText(2), padded(entry("AA", ".LBL") + entry("MID", ".LBL") +
                               entry("SUB", ".LBL", true) + entry("ZZ", ".LBL")));
  EXPECT_EQ(rowText(3), padded(""));
}

TEST_F(DirectoryListingTest, ThePatternFollowsDosWildcards) {
  for (const char* name : {"NOEXT", "DEMO.LBL", "DEMO1.LBL", "DATA.PCX"}) writeFile(name, "x");
  struct Case {
    const char* pattern;
    std::string row;
  };
  // A "*" without a dot matches only a name without an extension. A "?" at the end of the base may
  // stand for no character, so DEMO?.LBL also finds DEMO.LBL. The drive and ".\" lead to the
  // current directory.
  const Case cases[] = {
      {"*", entry("NOEXT", "")},
      {"D*.*", entry("DATA", ".PCX") + entry("DEMO", ".LBL") + entry("DEMO1", ".LBL")},
      {"DEMO?.LBL", entry("DEMO", ".LBL") + entry("DEMO1", ".LBL")},
      {"c:*.PCX", entry("DATA", ".PCX")},
      {".\\*.PCX", entry("DATA", ".PCX")},
  };
  for (const auto& c : cases) {
    console.clearScreen();
    console.moveCursor(1, 1);
    listDirectory(fs, c.pattern, showOnConsole);
    EXPECT_EQ(rowText(2), padded(c.row)) << c.pattern;
  }
}

TEST_F(DirectoryListingTest, AListingInsideAViewportScrollsThere) {
  // Forty files make ten rows. With the path, an empty row and the free space that is 13 lines, of
  // which the viewport's eight rows keep the end: the last entries on row 17 and the free space on
  // row 19.
  for (int i = 0; i < 40; ++i) writeFile("F" + std::to_string(100 + i) + ".LBL", "x");
  console.setViewport(13, 20);
  listDirectory(fs, "*.LBL", showOnConsole);
  // The line end after the free space scrolls once more at the bottom row.
  EXPECT_EQ(rowText(17), padded(entry("F136", ".LBL") + entry("F137", ".LBL") +
                                entry("F138", ".LBL") + entry("F139", ".LBL")));
  EXPECT_EQ(rowText(18), padded(""));
  EXPECT_EQ(rowText(19), padded(" 123456 Bytes free"));
  EXPECT_EQ(rowText(20), padded(""));
  EXPECT_EQ(rowText(21), padded(""));
}

TEST_F(DirectoryListingTest, TheFreeSpaceComesFromTheFileSystem) {
  // The number now comes from the real disk, so only the form of the line can be checked.
  fs.fixedFreeBytes.reset();
  writeFile("DEMO.LBL", "x");
  listDirectory(fs, "*.LBL", showOnConsole);
  EXPECT_TRUE(std::regex_match(rowText(3), std::regex(" [0-9]+ Bytes free *"))) << rowText(3);
}

TEST_F(DirectoryListingTest, FailuresAfterTheDirectoryLineRaiseTheirConditions) {
  writeFile("DEMO.LBL", "x");
  struct Case {
    const char* pattern;
    int error;  // of the directory read
    int condition;
  };
  // Error 0 injects nothing, so the first case fails because its directory is missing. That gives
  // 53 here, whereas opening a file in a missing directory gives 76.
  const Case cases[] = {
      {"NODIR\\*.LBL", 0, 53}, {"*.LBL", ENOMEDIUM, 71}, {"*.LBL", EMEDIUMTYPE, 72}, {"*.LBL", ENOENT, 53}};
  for (const auto& c : cases) {
    console.clearScreen();
    console.moveCursor(1, 1);
    fs.directoryFailure = InjectingFileSystem::once(c.error);
    EXPECT_EQ(listingCondition(c.pattern), c.condition) << c.pattern << " errno " << c.error;
    // The path is written before the directory is read, so it is there even when the read fails.
    EXPECT_EQ(rowText(1), currentPath());
    EXPECT_EQ(rowText(2), padded(""));
  }
}

TEST_F(DirectoryListingTest, ABadPatternIsRefusedBeforeAnythingIsWritten) {
  // Here row 1 stays blank, because the pattern is checked before the path is written.
  EXPECT_EQ(listingCondition("A+*.LBL"), 64);
  EXPECT_EQ(listingCondition(""), 52);
  EXPECT_EQ(rowText(1), padded(""));
}

}  // namespace
}  // namespace vostra
