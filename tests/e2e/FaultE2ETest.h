#pragma once
// What the fault tests share: the pictures of the program-wide trap, the ways out that
// prove the program is still whole after a fault, and the label bodies the downloads send.
// A printer line that can hang up is the harness's PrinterPty (hangUp, sendWhatFits).

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <regex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "FirstScreen.h"
#include "Harness.h"
#include "support/LogText.h"

namespace vostra::e2e::fault {

inline constexpr std::string_view kDeviceFault = "DEVICE FAULT;";                                  // 25
inline constexpr std::string_view kDeviceIoError = "CHECK SCALE, DEVICE I/O OR BAUD RATE ERROR";   // 57
inline constexpr std::string_view kCantOpenPort = "CAN'T OPEN COM PORT";                           // 68

// The three rows of the overflow box (condition 69), each after 21 spaces.
inline std::vector<std::string> overflowBox() {
  const std::string indent(21, ' ');
  return {indent + utf8FromCp437("\xC9" + std::string(36, '\xCD') + "\xBB"),
          indent + utf8FromCp437("\xBA COMMUNICATION BUFFER OVERFLOW ERROR\xBA"),
          indent + utf8FromCp437("\xC8" + std::string(36, '\xCD') + "\xBC")};
}

// The trap's picture: `lines` from row 13 on, column 1, every other row blank (an empty
// `lines` is the blank screen of a condition without a message).
inline bool trapPicture(const UtilProcess& util, const std::vector<std::string>& lines) {
  const VtermGrid& screen = util.screen();
  for (int row = 1; row <= screen.rows(); ++row) {
    const std::size_t index = static_cast<std::size_t>(row - 13);
    const bool messageRow = row >= 13 && index < lines.size();
    if (!rowReads(screen, row, messageRow ? lines[index] : std::string())) return false;
  }
  return true;
}

inline bool waitForTrap(UtilProcess& util, const std::vector<std::string>& lines,
                        milliseconds timeout = kDefaultTimeout) {
  return util.waitUntil([&] { return trapPicture(util, lines); }, timeout);
}
inline bool waitForTrap(UtilProcess& util, std::string_view message, milliseconds timeout = kDefaultTimeout) {
  return waitForTrap(util, std::vector<std::string>{std::string(message)}, timeout);
}

// The terminal is as the program found it.
inline testing::AssertionResult terminalRestored(UtilProcess& util) {
  if (!sameLineModes(util.modeBefore(), util.modeNow()))
    return testing::AssertionFailure() << "before: " << describeLineModes(util.modeBefore())
                                       << "\nafter:  " << describeLineModes(util.modeNow());
  if (util.screen().altScreen()) return testing::AssertionFailure() << "still on the alternate screen";
  if (!util.screen().cursorVisible()) return testing::AssertionFailure() << "the cursor is still hidden";
  return testing::AssertionSuccess();
}

// From the main menu on `item`: Esc, Yes, and the process ends with status 0 (which,
// in the sanitizer build, also says that nothing leaked) with its terminal restored.
inline testing::AssertionResult leavesThroughTheExitPrompt(UtilProcess& util, int item = 1) {
  if (!waitForMainMenu(util, item)) return testing::AssertionFailure() << "no main menu\n" << util.dump();
  util.keyEsc();
  if (!util.waitForTextAt(10, 43, "       Yes        "))
    return testing::AssertionFailure() << "no exit prompt\n" << util.dump();
  util.keyEnter();
  auto status = util.waitExit();
  if (!status) return testing::AssertionFailure() << "still running\n" << util.dump();
  if (*status != ExitStatus::exitedWith(0)) return testing::AssertionFailure() << *status << "\n" << util.dump();
  return terminalRestored(util);
}

// A request from outside to end: the status is 128 + `sig` and the terminal restored.
inline testing::AssertionResult endsOnSignal(UtilProcess& util, int sig) {
  util.signal(sig);
  auto status = util.waitExit();
  if (!status) return testing::AssertionFailure() << "still running after signal " << sig << "\n" << util.dump();
  if (*status != ExitStatus::exitedWith(128 + sig))
    return testing::AssertionFailure() << *status << " after signal " << sig;
  return terminalRestored(util);
}

// The CPU time (user and system) that process `pid` has used so far, in seconds.
inline double cpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  for (int i = 3; i < 14; ++i) fields >> field;  // state (3) to cmajflt (13)
  double user = 0, system = 0;
  fields >> user >> system;
  return (user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// ---- Terminal mode.
inline bool terminalScreenShown(const UtilProcess& util) {
  return util.row(22).starts_with(utf8FromCp437("\xC8\xCD")) &&
         util.row(2).find("<Alt><1> = Transmit <Esc> Character") != std::string::npos;
}
// From the main menu on item 1: terminal mode, its screen complete.
inline testing::AssertionResult enterTerminalMode(UtilProcess& util) {
  if (!waitForMainMenu(util)) return testing::AssertionFailure() << "no main menu\n" << util.dump();
  util.keyDown();
  if (!waitForMainMenu(util, 2)) return testing::AssertionFailure() << "no move\n" << util.dump();
  util.keyEnter();
  if (!util.waitUntil([&] { return terminalScreenShown(util); }))
    return testing::AssertionFailure() << "no terminal screen\n" << util.dump();
  return testing::AssertionSuccess();
}
inline constexpr std::string_view kLogNotice = "Logging Data to File (LOG.DAT)";
inline testing::AssertionResult switchLoggingOn(UtilProcess& util) {
  util.keyAlt('l');
  if (!util.waitForTextAt(23, 26, kLogNotice)) return testing::AssertionFailure() << "no notice\n" << util.dump();
  return testing::AssertionSuccess();
}

// ---- LOG.DAT.
// Its header and rule, and its stop lines, with the times as "hh:mm:ss".
inline std::string logOpening() {
  return std::string(9, ' ') + "ASCII HEX VALUE" + std::string(6, ' ') + "Start Time: hh:mm:ss" +
         std::string(8, ' ') + "ACSII CHARACTER\r\n" + std::string(76, '\xC4') + "\r\n";
}
inline std::string logClosing() { return std::string(30, ' ') + "Stop Time: hh:mm:ss\r\n\r\n"; }
// `log` with every start and stop time (checked to be a time of day) as "hh:mm:ss".
inline std::string maskLogTimes(std::string log) {
  static const std::regex time("[0-2][0-9]:[0-5][0-9]:[0-5][0-9]");
  for (std::string_view label : {"Start Time: ", "Stop Time: "})
    for (std::size_t at = log.find(label); at != std::string::npos; at = log.find(label, at + 1))
      if (std::regex_match(log.substr(at + label.size(), 8), time)) log.replace(at + label.size(), 8, "hh:mm:ss");
  return log;
}
// The data row for `text` (at most 18 bytes, all printable), as the file holds it.
inline std::string logRow(std::string_view text) {
  return logEntries(text) + std::string(57 - 3 * text.size(), ' ') + std::string(text) + "\r\n";
}

// A label format body of `size` bytes without clear line or trailers, so that it goes
// to the printer exactly as stored.
inline std::string labelBody(std::size_t size) {
  std::string body = "\x02L\r\n";
  for (int record = 0; body.size() < size; ++record)
    body += "1211000" + std::to_string(100000 + record) + "0010RECORD\r\n";
  body.resize(size);
  return body;
}

}  // namespace vostra::e2e::fault
