#include <gtest/gtest.h>

#include <string>

#include "app/ProgramState.h"
#include "flash/LabelDownload.h"

namespace vostra {
namespace {

using namespace std::string_literals;

class CleanLabelFileTest : public ::testing::Test {
 protected:
  void SetUp() override { fillProgramState(state()); }
  void TearDown() override { state() = ProgramState{}; }
};

struct CleanCase {
  const char* what;
  std::string file;
  int namingMode;
  std::string sent;
};

const std::string kClear = "\x02qA\r\n"s;
const std::string kStore = "sAVOSTRA\r\n"s;
const std::string kEnd = "E\r\n"s;
const std::string kBody = "\x02L\r\nD11\r\n1911A0800100010HELLO\r\n"s;

const CleanCase kCleanCases[] = {
    {"all three removed in mode 1", kClear + kBody + kEnd + kStore, 1, kBody},
    {"all three removed in mode 3", kClear + kBody + kEnd + kStore, 3, kBody},
    {"mode 2 keeps the store trailer and so the end before it", kClear + kBody + kEnd + kStore, 2,
     kBody + kEnd + kStore},
    {"mode 2 removes a final end trailer", kBody + kEnd, 2, kBody},
    {"a store sequence with another name stays, and the end before it",
     kBody + kEnd + "sASHIP1\r\n", 1, kBody + kEnd + "sASHIP1\r\n"},
    {"a store trailer inside the file stays", kBody + kStore + "X", 1, kBody + kStore + "X"},
    {"only the clear line", kClear, 1, ""},
    {"only the clear line, mode 2", kClear, 2, ""},
    {"an empty file", "", 1, ""},
    {"a clear line without LF stays", "\x02qA\rREST"s + kEnd, 3, "\x02qA\rREST"s},
    {"a clear line later in the file stays", kBody + kClear, 1, kBody + kClear},
    {"the end trailer only as a whole sequence", kBody + "E\r", 1, kBody + "E\r"},
    {"the store trailer only as a whole sequence", kBody + "sAVOSTRA\r", 1, kBody + "sAVOSTRA\r"},
    {"a file shorter than the clear line", "\x02qA"s, 1, "\x02qA"s},
    {"just the end trailer", kEnd, 1, ""},
    {"the clear line followed by the end trailer leaves nothing", "\x02qA\r\nE\r\n"s, 1, ""},
};

TEST_F(CleanLabelFileTest, RemovesTheThreeSequencesInOrderAndOnlyWhole) {
  for (const CleanCase& c : kCleanCases)
    EXPECT_EQ(cleanLabelFile(c.file, c.namingMode), c.sent) << c.what;
}

}  // namespace
}  // namespace vostra
