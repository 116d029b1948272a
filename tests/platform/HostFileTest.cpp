/*
 * Exercises HostFile on real files in a scratch directory: how names are checked and found, what
 * each mode allows, how appended bytes are buffered, and which condition a failure raises. A name
 * is checked first and then matched against the disk without regard to case; only then is the file
 * opened. Appended bytes reach the disk when the buffer fills or the channel closes, so a write
 * error can surface as late as closeChannel. InjectingFileSystem produces the failures a real disk
 * cannot be made to give on demand.
 */
#include "platform/files/HostFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/base/ErrorCondition.h"
#include "platform/HostFileFixtures.h"

namespace vostra {
namespace {

using testing::InjectingFileSystem;
using testing::readFile;
using testing::ScratchDirectory;
using testing::writeFile;

// Gives the number of the ErrorCondition raised by the operation, or 0 when it returns normally.
int conditionOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const ErrorCondition& condition) {
    return condition.number();
  }
  return 0;
}

// The order of the members matters: the scratch directory comes first, and fs is built before the
// file that works through it and destroyed after it.
class HostFileTest : public ::testing::Test {
 protected:
  ScratchDirectory scratch;
  InjectingFileSystem fs;  // fails nothing until a test says so
  HostFile file{fs};
};

TEST_F(HostFileTest, WriteLineAppendsTheTextAndCrLf) {
  writeFile("LOG.DAT", "OLD");
  file.openFile("LOG.DAT", FileMode::appending);
  // The text joins the old content directly: appending puts no line end between "OLD" and "X".
  file.writeLine("X");
  file.closeChannel();
  EXPECT_EQ(readFile("LOG.DAT"), "OLDX\r\n");
  EXPECT_FALSE(file.isOpen());
}

TEST_F(HostFileTest, AppendingCreatesAMissingFileWithAnUpperCaseName) {
  file.openFile("log.dat", FileMode::appending);
  // Byte 0x1A inside written text is kept like any other. The literal is split because B would
  // otherwise be read as a further hex digit.
  file.write("A\x1a" "B");
  file.closeChannel();
  EXPECT_EQ(readFile("LOG.DAT"), "A\x1a" "B");
  EXPECT_FALSE(std::filesystem::exists(scratch.path() / "log.dat"));
}

TEST_F(HostFileTest, AppendingStartsAtTheFirstEndOfFileByteOfTheLast128) {
  struct Case {
    std::string before;
    std::string after;  // once "NEW" has been written
  };
  const std::string filler(200, 'f');
  // Only the last 128 bytes are searched. In the third case 200 bytes follow the mark, so it stays
  // as data. In the fourth, 127 bytes follow, which makes the mark the 128th from the end: it is
  // found, and it goes together with everything after it.
  const Case cases[] = {
      {"END\x1a", "ENDNEW"},
      {"AB\x1a" "CD\x1a" "EF", "ABNEW"},                         // the first one, and what follows goes
      {"\x1a" + filler, "\x1a" + filler + "NEW"},                // too far from the end
      {filler + "\x1a" + std::string(127, 'g'), filler + "NEW"}, // the first of the last 128
      {"NO MARK", "NO MARKNEW"},
      {"", "NEW"},
  };
  for (const auto& c : cases) {
    writeFile("DATA.TXT", c.before);
    file.openFile("DATA.TXT", FileMode::appending);
    file.write("NEW");
    file.closeChannel();
    EXPECT_EQ(readFile("DATA.TXT"), c.after) << "before: " << c.before.size() << " bytes";
  }
}

TEST_F(HostFileTest, AppendedBytesWaitInA512ByteBufferUntilClose) {
  file.openFile("LOG.DAT", FileMode::appending);
  file.write(std::string(511, 'a'));
  EXPECT_EQ(std::filesystem::file_size("LOG.DAT"), 0u);
  // This is the 512th byte; it fills the buffer and sends it to the disk as a whole.
  file.write("b");
  EXPECT_EQ(std::filesystem::file_size("LOG.DAT"), 512u);
  file.writeLine("c");
  // The length includes the three bytes "c", CR and LF written since then: 512 + 3 = 515.
  EXPECT_EQ(file.fileLength(), 515u);
  file.closeChannel();
  EXPECT_EQ(readFile("LOG.DAT"), std::string(511, 'a') + "bc\r\n");
}

TEST_F(HostFileTest, RawReadingStopsShortAtTheEndWithoutACondition) {
  std::string content;
  // The bytes 0 to 199 include 10, 13 and 26, so the test would notice line ends being translated
  // or reading stopping at an end-of-file byte.
  for (int i = 0; i < 200; ++i) content += static_cast<char>(i);
  writeFile("IMAGE.PCX", content);
  file.openFile("image.pcx", FileMode::rawReading);
  EXPECT_EQ(file.fileLength(), 200u);
  EXPECT_EQ(file.readBytes(0), "");
  EXPECT_EQ(file.readBytes(300), content);
  EXPECT_EQ(file.readBytes(10), "");
  EXPECT_EQ(conditionOf([&] { file.readBytes(-1); }), 5);
}

TEST_F(HostFileTest, RawReadingAdvancesFromTheStartAndFileLengthKeepsThePosition) {
  writeFile("A.LBL", "0123456789");
  file.openFile("A.LBL", FileMode::rawReading);
  EXPECT_EQ(file.readBytes(3), "012");
  // Asking for the length between two reads must not move the position, or the next read would not
  // continue with "345".
  EXPECT_EQ(file.fileLength(), 10u);
  EXPECT_EQ(file.readBytes(3), "345");
}

// Sparse files, so that the lengths cost no disk: every bit of the length counts, also
// beyond 32 bits.
TEST_F(HostFileTest, FileLengthIsTheWholeLengthOfAFileBeyondFourGibibytes) {
  constexpr std::uint64_t kFourGiB = std::uint64_t{1} << 32;
  // The low 32 bits of 4 GiB and 8 GiB are zero, so a length cut to 32 bits would come out as 0,
  // and 4 GiB + 64 as 64.
  for (std::uint64_t size : {kFourGiB - 1, kFourGiB, kFourGiB + 64, 2 * kFourGiB}) {
    SCOPED_TRACE(size);
    writeFile("HUGE.IMG", "");
    std::filesystem::resize_file("HUGE.IMG", size);
    file.openFile("HUGE.IMG", FileMode::rawReading);
    EXPECT_EQ(file.fileLength(), size);
    file.closeChannel();
  }
}

TEST_F(HostFileTest, ACountBeyondTheLongestTextIsAnIllegalFunctionCall) {
  writeFile("BIG.LBL", std::string(40000, 'x'));
  file.openFile("BIG.LBL", FileMode::rawReading);
  // The refused call takes no bytes from the file: a full 32767, the largest count allowed, can
  // still be read afterwards.
  EXPECT_EQ(conditionOf([&] { file.readBytes(40000); }), 5);
  EXPECT_EQ(file.readBytes(32767).size(), 32767u);
}

TEST_F(HostFileTest, RawReadingOfAMissingFileIsNotFoundAndCreatesNothing) {
  EXPECT_EQ(conditionOf([&] { file.openFile("NEW.IMG", FileMode::rawReading); }), 53);
  EXPECT_FALSE(file.isOpen());
  EXPECT_FALSE(std::filesystem::exists(scratch.path() / "NEW.IMG"));
}

TEST_F(HostFileTest, OperationsTheModeDoesNotAllowAreBadFileMode) {
  writeFile("A.LBL", "abc");
  file.openFile("A.LBL", FileMode::reading);
  EXPECT_EQ(conditionOf([&] { file.write("x"); }), 54);
  EXPECT_EQ(conditionOf([&] { file.writeLine("x"); }), 54);
  EXPECT_EQ(conditionOf([&] { file.readBytes(1); }), 54);
  file.closeChannel();
  file.openFile("A.LBL", FileMode::appending);
  EXPECT_EQ(conditionOf([&] { file.readBytes(1); }), 54);
  file.closeChannel();
  // The refused writes left nothing behind that a later close could have put into the file.
  EXPECT_EQ(readFile("A.LBL"), "abc");
}

TEST_F(HostFileTest, OpeningWhileOpenIsFileAlreadyOpenAndLeavesTheFileOpen) {
  writeFile("A.LBL", "abc");
  file.openFile("A.LBL", FileMode::rawReading);
  EXPECT_EQ(conditionOf([&] { file.openFile("A.LBL", FileMode::rawReading); }), 55);
  // The refused open also leaves the position alone, so reading still starts at the first byte.
  EXPECT_EQ(file.readBytes(3), "abc");
}

TEST_F(HostFileTest, AClosedChannelClosesQuietlyAndRefusesOperations) {
  EXPECT_NO_THROW(file.closeChannel());
  EXPECT_EQ(conditionOf([&] { file.fileLength(); }), 52);
  EXPECT_EQ(conditionOf([&] { file.write("x"); }), 52);
}

TEST_F(HostFileTest, ANameFindsItsFileWhateverTheCaseOnDisk) {
  writeFile("demo.lbl", "lower");
  file.openFile("DEMO.LBL", FileMode::reading);
  file.closeChannel();
  // Appending looks for an existing file in any case before it creates one, so the "+" goes into
  // demo.lbl and no second file appears.
  file.openFile("Demo.Lbl", FileMode::appending);
  file.write("+");
  file.closeChannel();
  EXPECT_EQ(readFile("demo.lbl"), "lower+");
  EXPECT_FALSE(std::filesystem::exists(scratch.path() / "DEMO.LBL"));
}

TEST_F(HostFileTest, TheExactUpperCaseNameIsPreferred) {
  writeFile("demo.lbl", "lower");
  writeFile("DEMO.LBL", "upper");
  writeFile("Demo.lbl", "mixed");
  // The upper case file wins even though a file spelled exactly as requested exists.
  file.openFile("demo.lbl", FileMode::rawReading);
  EXPECT_EQ(file.readBytes(10), "upper");
}

TEST_F(HostFileTest, DirectoriesAreFoundWhateverTheirCaseWithEitherSeparator) {
  std::filesystem::create_directories("Labels/sub");
  writeFile("Labels/sub/x.lbl", "deep");
  // A drive letter is accepted and leads to the current directory, and "." and ".." work as path
  // parts.
  for (const char* name : {"LABELS\\SUB\\X.LBL", "labels/Sub/x.lbl", "C:LABELS\\SUB\\X.LBL",
                           "c:.\\labels\\sub\\..\\sub\\x.lbl"}) {
    file.openFile(name, FileMode::rawReading);
    EXPECT_EQ(file.readBytes(10), "deep") << name;
    file.closeChannel();
  }
}

TEST_F(HostFileTest, NamesAreCheckedBeforeTheDiskIsTouched) {
  struct Case {
    std::string name;
    int condition;
  };
  // Condition 64 stands for a character that is not allowed, 52 for a name with nothing after the
  // drive or separator, 53 for a missing file and 76 for a missing directory. "A:B" is a valid
  // name B on a drive and is merely not found, while "AB:C" has two letters before the colon.
  const Case cases[] = {
      {"", 52},          {"A\x02" "B.LBL", 64}, {"TAB\t.LBL", 64}, {"A\"B", 64}, {"A+B", 64},
      {"A,B", 64},       {"AB:C", 64},           {"A;B", 64},       {"A<B", 64},  {"A=B", 64},
      {"A>B", 64},       {"A[B", 64},           {"A]B", 64},       {"A|B", 64},  {"*.LBL", 64},
      {"A?.LBL", 64},    {"C:A:B", 64},         {"C:", 52},        {"SUB\\", 52},  {"A:B", 53},
      {"MISSING.LBL", 53}, {"NODIR\\A.LBL", 76}, {"NODIR/A.LBL", 76},
  };
  for (const auto& c : cases)
    EXPECT_EQ(conditionOf([&] { file.openFile(c.name, FileMode::reading); }), c.condition)
        << "name: " << c.name;
  EXPECT_FALSE(file.isOpen());
}

TEST_F(HostFileTest, AMissingDirectoryIsPathNotFoundInEveryMode) {
  // Appending creates a missing file but not a missing directory.
  for (FileMode mode : {FileMode::reading, FileMode::appending, FileMode::rawReading})
    EXPECT_EQ(conditionOf([&] { file.openFile("NODIR\\LOG.DAT", mode); }), 76);
}

TEST_F(HostFileTest, ADirectoryCannotBeOpenedAsAFile) {
  std::filesystem::create_directory("SUB.LBL");
  for (FileMode mode : {FileMode::reading, FileMode::appending, FileMode::rawReading})
    EXPECT_EQ(conditionOf([&] { file.openFile("SUB.LBL", mode); }), 75);
  EXPECT_FALSE(file.isOpen());
}

TEST_F(HostFileTest, AReadOnlyDirectoryRefusesANewFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories; see the injected case";
  std::filesystem::create_directory("RO");
  std::filesystem::permissions("RO", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  EXPECT_EQ(conditionOf([&] { file.openFile("RO\\LOG.DAT", FileMode::appending); }), 70);
}

TEST_F(HostFileTest, AReadOnlyFileCannotBeAppendedTo) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only files; see the injected case";
  writeFile("LOG.DAT", "x");
  std::filesystem::permissions("LOG.DAT", std::filesystem::perms::owner_read);
  // A file that exists but may not be written gives 75, unlike the 70 for a new file in a
  // write-protected directory.
  EXPECT_EQ(conditionOf([&] { file.openFile("LOG.DAT", FileMode::appending); }), 75);
}

TEST_F(HostFileTest, OpenFailuresReportedByTheDiskMapToTheirConditions) {
  writeFile("OLD.DAT", "x");
  struct Case {
    int error;
    const char* name;
    FileMode mode;
    int condition;
  };
  const Case cases[] = {
      {EACCES, "NEW.DAT", FileMode::appending, 70},  // write-protected directory
      {EACCES, "OLD.DAT", FileMode::appending, 75},  // read-only file
      {EROFS, "OLD.DAT", FileMode::appending, 70},
      {ENOMEDIUM, "OLD.DAT", FileMode::reading, 71},
      {ENOMEDIUM, "NEW.DAT", FileMode::appending, 71},
      {ENOMEDIUM, "OLD.DAT", FileMode::rawReading, 71},
      {EMEDIUMTYPE, "OLD.DAT", FileMode::reading, 72},
      {ENFILE, "NEW.DAT", FileMode::appending, 67},
      {ENFILE, "OLD.DAT", FileMode::reading, 53},  // the existence test knows only "not found"
      {EIO, "OLD.DAT", FileMode::reading, 53},
  };
  for (const auto& c : cases) {
    InjectingFileSystem failing;
    // Only the first open fails. With FileMode::reading that is the existence test, which turns
    // ENFILE and EIO into 53 but lets the medium errors through as 71 and 72.
    failing.openFailure = InjectingFileSystem::once(c.error);
    HostFile failingFile(failing);
    EXPECT_EQ(conditionOf([&] { failingFile.openFile(c.name, c.mode); }), c.condition)
        << c.name << " errno " << c.error;
    EXPECT_FALSE(failingFile.isOpen());
  }
}

TEST_F(HostFileTest, ADriveWithoutAMediumIsNotReadyWhenItsDirectoryIsSearched) {
  // Finding a name in any case means reading its directory. A failure there must show as 71 and
  // not pass for a missing file.
  fs.directoryFailure = InjectingFileSystem::once(ENOMEDIUM);
  EXPECT_EQ(conditionOf([&] { file.openFile("A.LBL", FileMode::reading); }), 71);
}

TEST_F(HostFileTest, AFullDiskIsReportedByTheWriteThatFindsNoRoom) {
  // On Linux, writes to /dev/full fail with ENOSPC. The first 100 bytes only enter the buffer; 412
  // more make 512, and the flush then raises 61.
  file.openFile("/dev/full", FileMode::appending);
  file.write(std::string(100, 'x'));
  EXPECT_EQ(conditionOf([&] { file.write(std::string(412, 'x')); }), 61);
  EXPECT_TRUE(file.isOpen());
  EXPECT_NO_THROW(file.closeChannel());  // the lost bytes are not reported twice

  file.openFile("/DEV/FULL", FileMode::appending);
  // Three bytes do not fill the buffer, so the close is the first to write them and raises 61. The
  // channel is closed all the same.
  file.writeLine("X");
  EXPECT_EQ(conditionOf([&] { file.closeChannel(); }), 61);
  EXPECT_FALSE(file.isOpen());
}

TEST_F(HostFileTest, WriteAndCloseErrorsMapThroughTheErrnoTable) {
  struct Case {
    int error;
    bool onClose;
    int condition;
  };
  const Case cases[] = {{EIO, false, 57}, {ENOMEDIUM, false, 71}, {ENOSPC, true, 61}, {EIO, true, 57}};
  for (const auto& c : cases) {
    InjectingFileSystem failing;
    HostFile failingFile(failing);
    failingFile.openFile("LOG.DAT", FileMode::appending);
    // Three bytes stay in the buffer, so an injected write error also comes up only in
    // closeChannel, when they are flushed.
    failingFile.write("abc");
    (c.onClose ? failing.closeFailure : failing.writeFailure) = InjectingFileSystem::once(c.error);
    EXPECT_EQ(conditionOf([&] { failingFile.closeChannel(); }), c.condition) << "errno " << c.error;
    EXPECT_FALSE(failingFile.isOpen());
  }
}

TEST_F(HostFileTest, MovingHandsOverTheOpenFileAndItsBuffer) {
  file.openFile("LOG.DAT", FileMode::appending);
  file.write("AB");
  // The move takes the descriptor together with the buffered "AB" and leaves the source closed.
  // "C" then follows in the same buffer, and the bytes reach the file once.
  HostFile moved(std::move(file));
  EXPECT_FALSE(file.isOpen());
  EXPECT_TRUE(moved.isOpen());
  moved.write("C");
  moved = HostFile{fs};  // a reset flushes and closes what was open
  EXPECT_FALSE(moved.isOpen());
  EXPECT_EQ(readFile("LOG.DAT"), "ABC");
}

}  // namespace
}  // namespace vostra
