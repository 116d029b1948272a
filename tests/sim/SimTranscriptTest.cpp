// The transcript: every byte received with its offset, the commands decoded, and every
// byte sent back, in a form a test can read.
#include <gtest/gtest.h>

#include <sstream>

#include "SimHarness.h"

namespace vostra::simtest {
namespace {

TEST(SimTranscript, ShowsEveryByteEachWayWithTheCommands) {
  TempDir dir;
  SimProcess sim({"--log", dir.path("log")});
  Line line(sim.device());
  std::string every;
  // CR and STX are held back from this run of 254 bytes and sent in the commands that follow, so
  // all 256 values still cross the line.
  for (int byte = 0; byte < 256; ++byte)
    if (byte != '\r' && byte != 0x02) every += static_cast<char>(byte);
  std::string sent = every + "\r\n\x02sAALL BYTES\r\x02WL\r";
  line.send(sent);
  std::string reply = line.readReply();
  // The directory request is the last command sent; waiting for it keeps the transcript from being
  // read too early.
  ASSERT_TRUE(waitForTranscript(dir.path("log"), kindWith("CMD", "DirectoryRequest type=L")));
  auto transcript = readTranscript(dir.path("log"));
  ASSERT_FALSE(transcript.empty());
  EXPECT_EQ(transcript.front().kind, "START");
  EXPECT_NE(transcript.front().fields.find("device=" + sim.device()), std::string::npos);

  EXPECT_EQ(transcriptBytes(transcript, "RX"), sent);
  EXPECT_EQ(transcriptBytes(transcript, "TX"), reply);
  // Offsets count from 0 without a gap; lines hold at most 16 bytes.
  std::size_t expectedOffset = 0;
  for (const auto& entry : transcript) {
    if (entry.kind != "RX") continue;
    std::istringstream fields(entry.fields);
    std::size_t offset = 0, count = 0;
    std::string hex;
    fields >> offset;
    while (fields >> hex) ++count;
    // Each line must start where the previous one ended: 16 bytes at offset 0 make the next offset
    // 16. Shorter lines are accepted, as the split depends on how the bytes arrive.
    EXPECT_EQ(offset, expectedOffset);
    EXPECT_GE(count, 1u);
    EXPECT_LE(count, 16u);
    expectedOffset += count;
  }
  EXPECT_TRUE(waitForTranscript(dir.path("log"),
                                kindWith("CMD", "StoreUnderFileName name=\"ALL BYTES\" stored=\"ALL BYTES\" bytes=" +
                                                    std::to_string(every.size() + 2)),
                                0));
  // Times only grow.
  for (std::size_t i = 1; i < transcript.size(); ++i) EXPECT_LE(transcript[i - 1].time, transcript[i].time);
}

TEST(SimTranscript, QuotesNamesWithControlCharacters) {
  TempDir dir;
  SimProcess sim({"--log", dir.path("log")});
  Line line(sim.device());
  // The name holds quotes, a backslash and the byte 0x01. The transcript is expected to put a
  // backslash before the first two and to write the last as the four characters \x01.
  line.send("\x02L\rrODD \"NAME\"\\\x01\rE\r");
  EXPECT_TRUE(waitForTranscript(dir.path("log"), kindWith("CMD", R"(PrintStoredFormat name="ODD \"NAME\"\\\x01")")));
}

}  // namespace
}  // namespace vostra::simtest
