/*
 * Takes a booted guest through complete operator sessions, from setup through a download or
 * terminal mode to the program's exit, and compares the bytes on the wire with exact expected
 * strings. Waits on screen content separate the steps, so that a key goes to the menu it is meant
 * for. Each flow stores the guest's results in `sent` near its end, because they arrive only once
 * the program has ended. An ASSERT leaves only the function it stands in, so a test checks
 * HasFatalFailure() before it reads `sent`.
 */
#include "UartFlows.h"

#include <algorithm>

namespace vostra::uart {
namespace {

using e2e::fault::labelBody;
using e2e::fault::logClosing;
using e2e::fault::logOpening;
using e2e::fault::logRow;
using e2e::fault::maskLogTimes;

// The item of setup's baud rate menu that chooses `baud`.
int baudChoice(int baud) {
  // The order is the menu's order and items count from 1, so 9600 at index 4 gives item 5. A rate
  // not in the list would give 7, one past the last item.
  constexpr int rates[] = {300, 1200, 2400, 4800, 9600, 19200};
  return static_cast<int>(std::find(std::begin(rates), std::end(rates), baud) - std::begin(rates)) + 1;
}

}  // namespace

// `spaces` plus the text must fit in 80 columns: the right-hand padding is an unsigned subtraction
// and would wrap.
std::string centredRow(const std::string& text, int spaces) {
  return std::string(static_cast<std::size_t>(spaces), ' ') + text +
         std::string(80 - static_cast<std::size_t>(spaces) - text.size(), ' ');
}

void UartFlows::download(int item, std::string_view name, const std::string& result, milliseconds timeout) {
  chooseDownload(item);
  enterName(name);
  // An odd length rounds towards the left: 18 characters start after 31 spaces, 19 and 20 both
  // after 30.
  const std::string row = centredRow(result, static_cast<int>(40 - (result.size() + 1) / 2));
  ASSERT_TRUE(util->waitUntil([&] { return util->row(23) == row && downloadMenuShows(item); }, timeout))
      << util->dump();
}

void UartFlows::downloadEveryKind(GuestCase guest, int baud, double pace) {
  // The first line and the closing E and s lines are in the file only; `expected` has the body
  // alone, followed by a store command built from the typed name.
  const std::string ship = "\x02qA\r\n" + labelBody(93) + "E\r\n" + "sAVOSTRA\r\n";
  const std::string big = labelBody(32767);
  const std::string pcx = e2e::sampleFile("LOGO.PCX"), img = e2e::sampleFile("LOGO.IMG");
  ASSERT_FALSE(pcx.empty() || img.empty()) << "the sample images are missing";
  guest.files = {{"SHIP1.LBL", ship}, {"BIG.LBL", big}, {"LOGO.PCX", pcx}, {"LOGO.IMG", img}};
  boot(guest, pace);
  const std::string portSpec = "COM1:" + std::to_string(baud) + ",N,8,1";
  if (baud != 9600) setUp(2, 5, baudChoice(baud), portSpec);

  // The whole file at the line's pace, and some time to spare.
  const auto lineTime = [&](std::size_t bytes) { return milliseconds(20000 + bytes * 10000 / baud); };
  openFlashMenu();
  openDownloadMenu();
  download(1, "ship1", "SHIP1.LBL Downloaded", lineTime(ship.size()));
  download(2, "logo", "LOGO.PCX Downloaded", lineTime(pcx.size()));
  download(3, "logo", "LOGO.IMG Downloaded", lineTime(img.size()));
  // The longest allowance of the four: at 9600 baud 32,767 bytes get 20,000 + 34,132 ms.
  download(1, "big", "BIG.LBL Downloaded", lineTime(big.size()));

  // A label's store command follows its data, while an image's command precedes it.
  const std::string expected = labelBody(93) + "\x02sASHIP1\r" + "\x02IAPLOGO\r" + pcx + "\x02IAILOGO\r" + img +
                               big + "\x02sABIG\r";
  ASSERT_TRUE(util->waitUntil([&] { return line->receivedCount() >= expected.size(); }, lineTime(4096)));
  const std::string wire = line->received();
  // Compared as a bool so that a failure prints the first differing offset, not two strings of
  // many kilobytes. The four-iterator mismatch also copes with a wire shorter than expected.
  EXPECT_TRUE(wire == expected) << "the wire (" << wire.size() << " bytes) differs from byte "
                                << std::mismatch(expected.begin(), expected.end(), wire.begin(), wire.end()).first -
                                       expected.begin();
  // BIG is the last file sent, so its record is awaited before the simulator's copy is compared.
  ASSERT_TRUE(waitForTranscript("stored=\"BIG\" bytes=32767")) << transcript();
  EXPECT_EQ(received(), expected) << "the simulator got what the line carried";

  util->keyEsc();
  ASSERT_TRUE(util->waitUntil([&] { return flashMenuShows(2); })) << util->dump();
  util->keyEsc();
  ASSERT_TRUE(util->waitUntil([&] { return mainMenuOn(1); })) << util->dump();
  sent = endProgram(portSpec);
}

void UartFlows::paceASlowPrinter(GuestCase guest, double pace, const std::vector<std::string>& printer) {
  const std::string body = labelBody(8000);
  guest.files = {{"FLOW.LBL", body}};
  boot(guest, pace, printer);
  openFlashMenu();
  openDownloadMenu();
  // Done step by step, not through download(), which would return only after the flow messages had
  // come and gone.
  chooseDownload(1);
  enterName("flow");
  std::vector<std::string> messages = {std::string(30, ' ') + "TRANSMISSION STOPPED",
                                       std::string(29, ' ') + "TRANSMISSION RESTARTED"};
  ASSERT_TRUE(util->waitUntil([&] {
    // Each poll strikes off the messages it sees, so the two need never be on the screen together.
    for (int row = 22; row <= 24; ++row)
      std::erase_if(messages, [&](const std::string& text) { return util->row(row).find(text) != std::string::npos; });
    return messages.empty();
  }, milliseconds(30000))) << util->dump();
  const std::string result = "FLOW.LBL Downloaded";
  ASSERT_TRUE(util->waitUntil([&] { return util->row(23) == centredRow(result, 30) && downloadMenuShows(1); },
                              milliseconds(60000)))
      << util->dump();
  ASSERT_TRUE(waitForTranscript("stored=\"FLOW\" bytes=8000")) << transcript();
  EXPECT_EQ(line->received(), body + "\x02sAFLOW\r");
  EXPECT_EQ(received(), line->received());
  EXPECT_TRUE(e2e::transcriptLines(transcript(), "LOST").empty()) << "the printer lost nothing";
  const auto flow = e2e::transcriptLines(transcript(), "FLOW");
  EXPECT_GE(std::count_if(flow.begin(), flow.end(), [](const std::string& l) { return l.starts_with("XOFF"); }), 2)
      << transcript();

  util->keyEsc();
  ASSERT_TRUE(util->waitUntil([&] { return flashMenuShows(2); })) << util->dump();
  util->keyEsc();
  sent = endProgram();
}

void UartFlows::sendWithSevenBits(GuestCase guest, double pace, const ParityCase& parity) {
  const std::string body = labelBody(6000);
  guest.files = {{"SEVEN.LBL", body}};
  boot(guest, pace);
  const std::string portSpec = std::string("COM1:9600,") + parity.letter + ",7,1";
  // Setup changes one setting at a time, so the StatusLine passes through N,7,1 before it shows
  // the parity.
  setUp(4, 2, 1, "COM1:9600,N,7,1");
  setUp(3, 3, parity.choice, portSpec);
  openFlashMenu();
  openDownloadMenu();
  download(1, "seven", "SEVEN.LBL Downloaded", milliseconds(40000));
  ASSERT_TRUE(waitForTranscript("stored=\"SEVEN\" bytes=6000")) << transcript();
  EXPECT_EQ(line->received(), body + "\x02sASEVEN\r");

  util->keyEsc();
  ASSERT_TRUE(util->waitUntil([&] { return flashMenuShows(2); })) << util->dump();
  util->keyEsc();
  sent = endProgram(portSpec);
}

void UartFlows::receiveAndLog(GuestCase guest, double pace) {
  guest.show = {"LOG.DAT"};
  boot(guest, pace, std::nullopt);
  ASSERT_TRUE(e2e::fault::enterTerminalMode(*util));
  ASSERT_TRUE(e2e::fault::switchLoggingOn(*util));
  line->send("ABCDEFGHIJKLMNOPQRST");
  // A panel row holds 18 bytes, so S and T wrap to row 10; once they show, row 9 is complete.
  ASSERT_TRUE(util->waitUntil([&] { return util->text(10, 4, 8) == "53 54"; })) << util->dump();
  EXPECT_EQ(util->text(9, 4, 57), "41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 51 52 ");
  EXPECT_EQ(util->text(9, 61, 78), "ABCDEFGHIJKLMNOPQR");
  // Logging ends here, before the next bytes are sent, which is why the expected log has no FF 41.
  util->keyAlt('l');
  ASSERT_TRUE(util->waitUntil([&] { return util->row(23) == std::string(80, ' '); })) << util->dump();
  // A received 0xFF is one byte, not the driver's marked-input escape.
  line->send("\xFF" "A");
  ASSERT_TRUE(util->waitUntil([&] { return util->text(10, 10, 14) == "FF 41"; })) << util->dump();
  // The trailing blanks matter: a marked 0xFF would arrive doubled and push 41 one place to the
  // right.
  EXPECT_EQ(util->text(10, 4, 17), "53 54 FF 41   ");
  util->keyEsc();
  ASSERT_TRUE(e2e::waitForMainMenu(*util, 2)) << util->dump();
  // endProgram() expects item 1 by default, and terminal mode returns to item 2.
  util->keyUp();

  sent = endProgram();
  // Checked first because at() throws when the key is absent.
  ASSERT_EQ(sent.count("LOG.DAT"), 1u) << "the guest sent no LOG.DAT";
  EXPECT_EQ(maskLogTimes(sent.at("LOG.DAT")),
            logOpening() + logRow("ABCDEFGHIJKLMNOPQR") + logRow("ST") + logClosing());
}

}  // namespace vostra::uart
