// The printer's flash as the utility sees it through directory requests: what it holds
// at first, the three ways of storing a label format, images, clearing A, copying B to
// A, the state file, and the print requests recorded in the transcript.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "SimHarness.h"

namespace vostra::simtest {
namespace {

bool contains(const std::vector<std::string>& lines, const std::string& wanted) {
  return std::find(lines.begin(), lines.end(), wanted) != lines.end();
}

std::vector<std::string> factoryFormats() {
  return {directoryLine('B', "LBL", "DEMO", 39), directoryLine('B', "LBL", "PRICE TAG", 44),
          directoryLine('B', "LBL", "SHIPPING", 43)};
}

TEST(SimFlash, FirstListingsShowModuleB) {
  SimProcess sim({});
  Line line(sim.device());
  EXPECT_EQ(listDirectory(line, 'L'), factoryFormats());
  EXPECT_EQ(listDirectory(line, 'G'), std::vector<std::string>{directoryLine('B', "PCX", "DOT", 130)});
  EXPECT_EQ(listDirectory(line, 'F'),
            (std::vector<std::string>{directoryLine('B', "FNT", "MONO 12", 256), directoryLine('B', "FNT", "SANS 10", 256),
                                      directoryLine('B', "FNT", "SANS BOLD 14", 256)}));
}

TEST(SimFlash, CrlfOptionEndsReplyLinesWithCrLf) {
  SimProcess sim({"--crlf"});
  Line line(sim.device());
  line.send("\x02WL\r");
  EXPECT_EQ(splitLines(line.readReply(), "\r\n"), factoryFormats());
}

struct StoreCase {
  const char* what;
  std::string bytes;       // what the utility sends
  std::string listedName;  // name in the directory reply
  std::size_t storedSize;
  std::string command;     // the CMD line of the transcript
};

std::vector<StoreCase> storeCases() {
  std::string sample = sampleFile("SAMPLE.LBL");
  std::string body = cleanedForStore(sample);
  std::string withTrailer = sample.substr(5);  // naming mode 2 keeps the store trailer
  std::size_t keptInMode2 = withTrailer.size() - std::string("sAVOSTRA\r\n").size();
  return {
      {"file name", body + "\x02sASAMPLE\r", "SAMPLE", body.size(), "StoreUnderFileName name=\"SAMPLE\""},
      {"one-digit MEMID", body + "\x02sAMEMID 7 \r", "07", body.size(), "StoreUnderMemId memid=\"7\" stored=\"07\""},
      {"two-digit MEMID", body + "\x02sAMEMID 42 \r", "42", body.size(), "StoreUnderMemId memid=\"42\""},
      {"name in file", withTrailer, "VOSTRA", keptInMode2, "StoreNameInFile name=\"VOSTRA\""},
      {"name with spaces", body + "\x02sAMY LABEL\r", "MY LABEL", body.size(), "StoreUnderFileName name=\"MY LABEL\""},
  };
}

TEST(SimFlash, StoredLabelFormatsAppearInTheDirectory) {
  for (const StoreCase& c : storeCases()) {
    TempDir dir;
    SimProcess sim({"--log", dir.path("log")});
    Line line(sim.device());
    line.send(c.bytes);
    std::vector<std::string> lines = listDirectory(line, 'L');
    EXPECT_EQ(lines.size(), 4u) << c.what;
    EXPECT_TRUE(contains(lines, directoryLine('A', "LBL", c.listedName, c.storedSize))) << c.what;
    auto command = waitForTranscript(dir.path("log"), kindWith("CMD", c.command));
    ASSERT_TRUE(command) << c.what;
    EXPECT_NE(command->fields.find("bytes=" + std::to_string(c.storedSize)), std::string::npos) << c.what;
  }
}

struct ImageCase {
  char typeLetter;
  const char* file;
  const char* listedKind;
};

TEST(SimFlash, ImagesEndWhereTheirFormatSaysAndAreListed) {
  const ImageCase cases[] = {{'P', "LOGO.PCX", "PCX"}, {'p', "LOGO.PCX", "pcx"}, {'I', "LOGO.IMG", "IMG"},
                             {'i', "LOGO.IMG", "img"}};
  for (const ImageCase& c : cases) {
    TempDir dir;
    SimProcess sim({"--log", dir.path("log")});
    Line line(sim.device());
    std::string image = sampleFile(c.file);
    // The directory request follows the image at once: only the format tells where
    // the image ends.
    line.send(std::string("\x02IA") + c.typeLetter + "LOGO\r" + image + "\x02WG\r");
    std::vector<std::string> lines = splitLines(line.readReply());
    EXPECT_EQ(lines, (std::vector<std::string>{directoryLine('A', c.listedKind, "LOGO", image.size()),
                                                 directoryLine('B', "PCX", "DOT", 130)}))
        << c.typeLetter;
    EXPECT_TRUE(waitForTranscript(dir.path("log"),
                                  kindWith("CMD", std::string("ImageData type=") + c.typeLetter + " name=\"LOGO\" bytes=" +
                                                      std::to_string(image.size()) + " end=format")))
        << c.typeLetter;
  }
}

TEST(SimFlash, AnImageWithNoDataEndsAtTheNextCommand) {
  TempDir dir;
  SimProcess sim({"--log", dir.path("log")});
  Line line(sim.device());
  line.send("\x02IAINOTHING\r\x02WG\r");
  EXPECT_TRUE(contains(splitLines(line.readReply()), directoryLine('A', "IMG", "NOTHING", 0)));
  EXPECT_TRUE(waitForTranscript(dir.path("log"), kindWith("CMD", "bytes=0 end=empty")));
}

TEST(SimFlash, AnImageItCannotFollowEndsAfterSilence) {
  TempDir dir;
  SimProcess sim({"--log", dir.path("log"), "--image-silence", "300"});
  Line line(sim.device());
  std::string notPcx(200, '\x0A');  // starts like a PCX file, but its header makes no sense
  line.send("\x02IAPJUNK\r" + notPcx);
  ASSERT_TRUE(waitForTranscript(dir.path("log"), kindWith("CMD", "name=\"JUNK\" bytes=200 end=silence")));
  EXPECT_TRUE(contains(listDirectory(line, 'G'), directoryLine('A', "PCX", "JUNK", 200)));
}

TEST(SimFlash, ClearEmptiesModuleAAndCopyFillsItFromB) {
  TempDir dir;
  SimProcess sim({"--log", dir.path("log")});
  Line line(sim.device());
  line.send("DATA\r\n\x02sAMINE\r\x02IAPPIC\r\x02WL\r");
  EXPECT_EQ(line.readReply().find("A LBL MINE"), 0u);

  line.send("\x02qA\r\r");  // as the utility writes it: the command and its line end
  EXPECT_EQ(listDirectory(line, 'L'), factoryFormats());
  EXPECT_EQ(listDirectory(line, 'G'), std::vector<std::string>{directoryLine('B', "PCX", "DOT", 130)});

  line.send("\x02" "C\r\r");  // (split: C would be read as a hex digit)
  std::vector<std::string> expected = {directoryLine('A', "LBL", "DEMO", 39), directoryLine('A', "LBL", "PRICE TAG", 44),
                                       directoryLine('A', "LBL", "SHIPPING", 43)};
  for (const auto& factory : factoryFormats()) expected.push_back(factory);
  EXPECT_EQ(listDirectory(line, 'L'), expected);
  EXPECT_EQ(listDirectory(line, 'G'),
            (std::vector<std::string>{directoryLine('A', "PCX", "DOT", 130), directoryLine('B', "PCX", "DOT", 130)}));
  EXPECT_EQ(listDirectory(line, 'F').size(), 6u);
  // The CR that follows each command is its line end, not label format data.
  EXPECT_FALSE(waitForTranscript(dir.path("log"), kindWith("CMD", "DiscardedData"), 0));
}

TEST(SimFlash, StateFileKeepsTheFlashBetweenRuns) {
  TempDir dir;
  std::string state = dir.path("flash.state");
  std::string image = sampleFile("LOGO.IMG");
  {
    SimProcess sim({"--state", state});
    Line line(sim.device());
    line.send("ONE LINE\r\n\x02sAKEPT\r\x02IAIKEPTIMG\r" + image);
    line.send("\x02WG\r");
    EXPECT_FALSE(line.readReply().empty());
    EXPECT_EQ(sim.stop(), 0);
  }
  // Written by rename: nothing but the state file is left in the folder.
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) files.push_back(entry.path().filename());
  EXPECT_EQ(files, std::vector<std::string>{"flash.state"});
  {
    SimProcess sim({"--state", state});
    Line line(sim.device());
    EXPECT_TRUE(contains(listDirectory(line, 'L'), directoryLine('A', "LBL", "KEPT", 10)));
    EXPECT_TRUE(contains(listDirectory(line, 'G'), directoryLine('A', "IMG", "KEPTIMG", image.size())));
    line.send("\x02qA\r\r");
    EXPECT_EQ(listDirectory(line, 'L'), factoryFormats());
  }
  SimProcess sim({"--state", state});
  Line line(sim.device());
  EXPECT_EQ(listDirectory(line, 'L'), factoryFormats());
}

TEST(SimFlash, AStateFileThatIsNotOneIsRefused) {
  TempDir dir;
  {
    std::FILE* file = std::fopen(dir.path("bad").c_str(), "w");
    std::fputs("something else\n", file);
    std::fclose(file);
  }
  Finished run = runToEnd({"--state", dir.path("bad")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("not a vostra-sim state file"), std::string::npos) << run.output;
}

TEST(SimFlash, PrintRequestsAreRecorded) {
  TempDir dir;
  SimProcess sim({"--log", dir.path("log")});
  Line line(sim.device());
  // PrintStoredFormat in its three writes, a download with a sample label, an image
  // download with its sample, and a print of a format that is not there.
  line.send("\x02L\r");
  line.send("rPRICE TAG\r");
  line.send("E\r");
  line.send(cleanedForStore(sampleFile("SHIP1.LBL")) + "\x02sASHIP1\r" + "\x02G\r");
  line.send("\x02IAPLOGO\r" + sampleFile("LOGO.PCX") + "\x02L\rD11\r1Y1100000000000LOGO\rE\r");
  line.send("\x02L\rrNOSUCH\rE\r");
  const char* expected[] = {"kind=stored name=\"PRICE TAG\" found=yes", "kind=sample name=\"SHIP1\" found=yes",
                            "kind=image name=\"LOGO\" found=yes", "kind=stored name=\"NOSUCH\" found=no"};
  ASSERT_TRUE(waitForTranscript(dir.path("log"), kindWith("PRINT", expected[3])));
  std::vector<std::string> prints;
  for (const auto& entry : readTranscript(dir.path("log")))
    if (entry.kind == "PRINT") prints.push_back(entry.fields);
  EXPECT_EQ(prints, std::vector<std::string>(std::begin(expected), std::end(expected)));
  // The print requests are not label format data: nothing was discarded or stored.
  EXPECT_FALSE(waitForTranscript(dir.path("log"), kindWith("CMD", "DiscardedData"), 0));
  EXPECT_EQ(listDirectory(line, 'L').size(), 4u);
}

}  // namespace
}  // namespace vostra::simtest
