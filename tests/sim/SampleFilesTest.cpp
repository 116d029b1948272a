// The sample files of the demo: made by make_samples, with the structure the utility
// expects and the bytes its tests need.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "SimHarness.h"

namespace vostra::simtest {
namespace {

// Runs the generator into a temporary folder and compares its output byte for byte with what
// sampleFile returns, then checks those same samples for their opening and closing lines and for
// bytes that double as control characters.
const char* const kSamples[] = {"SAMPLE.LBL", "SHIP1.LBL", "LOGO.PCX", "LOGO.IMG"};

TEST(SampleFiles, AreWhatTheGeneratorMakes) {
  // The generator is looked for in the simulator's own directory, so both programs must be built
  // into the same place.
  std::string generator = std::filesystem::path(VOSTRA_SIM_PATH).parent_path() / "make_samples";
  ASSERT_TRUE(std::filesystem::exists(generator)) << "build the make_samples target";
  TempDir dir;
  ASSERT_EQ(std::system((generator + " " + dir.path()).c_str()), 0);
  for (const char* name : kSamples) EXPECT_EQ(readFile(dir.path(name)), sampleFile(name)) << name;
}

TEST(SampleFiles, LabelFormatsStartWithTheClearLineAndEndWithTheTrailers) {
  for (const char* name : {"SAMPLE.LBL", "SHIP1.LBL"}) {
    std::string file = sampleFile(name);
    EXPECT_TRUE(file.starts_with("\x02qA\r\n")) << name;
    EXPECT_TRUE(file.ends_with("E\r\nsAVOSTRA\r\n")) << name;
    // The clear line takes 5 bytes (0x02, q, A, CR, LF), so offset 5 is where the format itself
    // must open.
    EXPECT_TRUE(file.substr(5).starts_with("\x02L\r\n")) << name;
  }
}

TEST(SampleFiles, ImagesHoldBytesEqualToTheControlCharacters) {
  for (const char* name : {"LOGO.PCX", "LOGO.IMG"}) {
    std::string file = sampleFile(name);
    for (char control : {'\x02', '\r', '\n', kXon, kXoff})
      EXPECT_NE(file.find(control), std::string::npos) << name << " lacks byte " << int(control);
  }
}

}  // namespace
}  // namespace vostra::simtest
