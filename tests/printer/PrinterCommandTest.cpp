// The bytes of every printer command, and what reaches the line by each command's path.

#include "printer/PrinterCommand.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/screen/Console.h"
#include "support/FakeTerminal.h"
#include "support/PtyPair.h"
#include "platform/line/SerialChannel.h"
#include "ui/ConsoleWaits.h"

namespace vostra {
namespace {

namespace pc = PrinterCommand;

// One builder call with the bytes it must return; the name is printed when the comparison fails,
// to tell which row it was.
struct CommandCase {
  const char* name;
  std::string bytes;
  std::string expected;
};

TEST(PrinterCommand, BytesOfEachCommand) {
  // The copy command's literal is split after \x02 because a hex escape takes in every hex digit
  // behind it: \x02C would be the single byte 0x2C. The two MEMID rows pin that the digits go out
  // as given, 7 without a leading zero, with a space before the CR.
  const CommandCase cases[] = {
      {"directory L", pc::directoryRequest('L'), "\x02WL\r"},
      {"directory G", pc::directoryRequest('G'), "\x02WG\r"},
      {"directory F", pc::directoryRequest('F'), "\x02WF\r"},
      {"copy B to A", pc::copyModuleBToA(), "\x02" "C\r"},
      {"clear A", pc::clearModuleA(), "\x02qA\r"},
      {"store SHIP1", pc::storeUnderFileName("SHIP1"), "\x02sASHIP1\r"},
      {"MEMID 07", pc::storeUnderMemId("07"), "\x02sAMEMID 07 \r"},
      {"MEMID 7", pc::storeUnderMemId("7"), "\x02sAMEMID 7 \r"},
      {"sample", pc::labelSample(), "\x02G\r"},
      {"PCX normal LOGO", pc::imageStoreHeader("P", "LOGO"), "\x02IAPLOGO\r"},
      {"IMG inverted ART", pc::imageStoreHeader("i", "ART"), "\x02IAiART\r"},
      {"image sample LOGO", pc::imageSample("LOGO"),
       "\x02L\rD11\r1Y1100000000000LOGO\rE\r"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.bytes, c.expected) << c.name;
}

TEST(PrinterCommand, PrintStoredFormatIsThreeWritesKeepingSpaces) {
  const auto parts = pc::printStoredFormat("MY LABEL 2");
  EXPECT_EQ(parts[0], "\x02L\r");
  EXPECT_EQ(parts[1], "rMY LABEL 2\r");
  EXPECT_EQ(parts[2], "E\r");
}

// writeLine puts a CR of its own behind the one the command already ends with, while write adds
// nothing, so the stored format arrives as 3 + 6 + 2 = 11 bytes with single CRs.
TEST(PrinterCommand, ModuleCommandsOnTheLineCarryTwoCrs) {
  FakeClock clock;
  FakeTerminal terminal(&clock);
  Console console(terminal, clock);
  testing::PtyPair pty;
  SerialChannel channel{consoleWaits(console)};
  channel.openChannel("COM1:9600,N,8,1,CS,DS,CD");
  channel.writeLine(pc::copyModuleBToA());
  EXPECT_EQ(pty.receive(4), "\x02" "C\r\r");
  channel.writeLine(pc::clearModuleA());
  EXPECT_EQ(pty.receive(5), "\x02qA\r\r");
  for (const auto& part : pc::printStoredFormat("SHIP")) channel.write(part);
  EXPECT_EQ(pty.receive(11), "\x02L\rrSHIP\rE\r");
  channel.closeChannel();
}

}  // namespace
}  // namespace vostra
