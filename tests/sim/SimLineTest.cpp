// vostra-sim as a device: its command line, the path and link it makes, and a line that
// the utility opens and closes as often as it likes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "SimHarness.h"

namespace vostra::simtest {
namespace {

// A missing path or one that is no link gives an empty string, so comparisons fail without an
// exception.
std::string linkTarget(const std::string& path) {
  std::error_code error;
  auto target = std::filesystem::read_symlink(path, error);
  return error ? std::string() : target.string();
}

// lstat looks at the link itself. With stat, a link left behind would seem gone as soon as its
// device had vanished.
bool exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

TEST(SimCommandLine, HelpNamesEveryOption) {
  Finished help = runToEnd({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* option : {"--link", "--log", "--state", "--exit-after-idle", "--buffer", "--rate", "--high-water",
                             "--low-water", "--crlf", "--image-silence", "--no-reply", "--reply-delay", "--never-xon",
                             "--flood", "--hangup-after"})
    EXPECT_NE(help.output.find(option), std::string::npos) << option;
}

TEST(SimCommandLine, BadCommandLinesExitWithStatus2) {
  // Besides unknown, missing and malformed values, the marks must fit together: a high-water mark
  // of 200 exceeds a buffer of 100, and a low-water mark equal to the high-water mark is refused
  // too.
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"}, {"--buffer"}, {"--buffer", "ten"}, {"--rate", "0"}, {"--crlf=yes"},
      {"--buffer", "100", "--high-water", "200"}, {"--high-water", "100", "--low-water", "100"}};
  for (const auto& arguments : cases) {
    Finished run = runToEnd(arguments);
    EXPECT_EQ(run.status, 2) << arguments[0];
    EXPECT_NE(run.output.find("Usage: vostra-sim"), std::string::npos) << arguments[0];
  }
}

// The first line says what is wrong, naming the argument, before the usage text.
TEST(SimCommandLine, ABadCommandLineNamesTheArgumentThatMakesItBad) {
  struct Case {
    std::vector<std::string> arguments;
    std::string firstLine;
  };
  // In the second case --link takes /tmp/x as its value, so the stray word after it is blamed. An
  // unknown option is quoted whole, with its "=3"; a known one is named without its value.
  const Case cases[] = {
      {{"--bogus"}, "vostra-sim: unknown option '--bogus'"},
      {{"--link", "/tmp/x", "ttyS0"}, "vostra-sim: unknown option 'ttyS0'"},
      {{"--bogus=3"}, "vostra-sim: unknown option '--bogus=3'"},
      {{"--buffer", "ten"}, "vostra-sim: bad value for --buffer: 'ten'"},
      {{"--crlf=yes"}, "vostra-sim: --crlf takes no value"},
      {{"--rate"}, "vostra-sim: --rate needs a value"},
  };
  for (const Case& c : cases) {
    Finished run = runToEnd(c.arguments);
    EXPECT_EQ(run.status, 2) << c.firstLine;
    // The output holds both streams, so nothing may be printed ahead of the message on either one.
    EXPECT_EQ(run.output.substr(0, run.output.find('\n')), c.firstLine) << run.output;
  }
}

// --help points to the manual page and names the signals that end the simulator as the
// page does; each of them ends it with status 0.
TEST(SimCommandLine, HelpNamesTheManualPageAndTheSignalsThatEndIt) {
  const std::string signals = "SIGTERM, SIGINT or SIGHUP";
  const std::string page = readFile(std::string(VOSTRA_SOURCE_DIR) + "/man/vostra-sim.1");
  ASSERT_NE(page.find("until " + signals), std::string::npos) << "the manual page names other signals";
  Finished help = runToEnd({"--help"});
  EXPECT_NE(help.output.find("until " + signals + "."), std::string::npos) << help.output;
  EXPECT_NE(help.output.find("vostra-sim(1)"), std::string::npos) << help.output;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    // Each signal needs a fresh simulator. stop gives -1 for a process that a signal killed, so 0
    // shows that it handled the signal and exited normally.
    SimProcess sim({});
    EXPECT_EQ(sim.stop(signal), 0) << "signal " << signal;
  }
}

TEST(SimDevice, PrintsTheDevicePathAndLinksItUntilStopped) {
  TempDir dir;
  std::string link = dir.path("ttyVOSTRA");
  SimProcess sim({"--link", link});
  EXPECT_TRUE(sim.device().starts_with("/dev/pts/")) << sim.device();
  EXPECT_EQ(linkTarget(link), sim.device());
  // Opening through the link shows that it leads to the live device, beyond having the right text.
  Line line(link);
  EXPECT_FALSE(listDirectory(line, 'L').empty());
  EXPECT_EQ(sim.stop(), 0);
  EXPECT_FALSE(exists(link));
}

TEST(SimDevice, ReplacesAStaleLinkButNeverAFile) {
  TempDir dir;
  std::string link = dir.path("ttyVOSTRA");
  // The target does not exist, so this link dangles like one left by an earlier run.
  ASSERT_EQ(::symlink("/dev/pts/nothing-here", link.c_str()), 0);
  {
    SimProcess sim({"--link", link});
    EXPECT_EQ(linkTarget(link), sim.device());
  }
  // The temporary stream closes at the end of this statement, so the text is in the file before
  // the simulator starts.
  std::ofstream(dir.path("plain")) << "keep me";
  Finished refused = runToEnd({"--link", dir.path("plain")});
  // Status 1 sets a refused link apart from a bad command line, which gives 2.
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(readFile(dir.path("plain")), "keep me");
}

TEST(SimDevice, AnswersAcrossManyOpensAndClosesOfTheDevice) {
  SimProcess sim({});
  for (int round = 0; round < 25; ++round) {
    Line line(sim.device());
    // With a count the call returns at the third CR; waiting 0.2 s for quiet in each of 25 rounds
    // would add 5 seconds.
    std::vector<std::string> lines = listDirectory(line, 'F', 3);
    ASSERT_EQ(lines.size(), 3u) << "round " << round;
    EXPECT_EQ(lines[0], directoryLine('B', "FNT", "MONO 12", 256));
  }
  EXPECT_EQ(sim.stop(), 0);
}

TEST(SimDevice, ExitsByItselfAfterTheIdleTime) {
  TempDir dir;
  std::string link = dir.path("ttyVOSTRA");
  SimProcess sim({"--link", link, "--log", dir.path("log"), "--exit-after-idle", "0.5"});
  {
    Line line(link);
    EXPECT_FALSE(listDirectory(line, 'L').empty());
  }
  // No signal is sent here, so status 0 comes from the simulator's own exit.
  EXPECT_EQ(sim.waitForExit(), std::optional<int>(0));
  EXPECT_FALSE(exists(link));
  // The process has ended and its log will not grow, so one look with zero seconds is enough.
  EXPECT_TRUE(waitForTranscript(dir.path("log"), kindWith("EXIT", "reason=idle"), 0));
}

}  // namespace
}  // namespace vostra::simtest
