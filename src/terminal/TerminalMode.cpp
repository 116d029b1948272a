#include "terminal/TerminalMode.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <span>
#include <string>

#include "platform/base/ErrorCondition.h"
#include "platform/base/TextLimits.h"
#include "platform/screen/Console.h"
#include "terminal/DataLog.h"
#include "terminal/EchoRule.h"
#include "terminal/ReceivePacing.h"
#include "terminal/ReceivedByte.h"
#include "terminal/TerminalScreen.h"
#include "ui/Layout.h"
#include "ui/LineWrite.h"

namespace vostra {
namespace {

// The keys that terminal mode acts on: extended keys, NUL and the scan code.
constexpr std::string_view kAltOneKey{"\0\x78", 2};
constexpr std::string_view kAltCKey{"\0\x2e", 2};
constexpr std::string_view kAltLKey{"\0\x26", 2};
constexpr std::string_view kEscKey = "\x1b";

// One run of terminal mode: its state lives exactly as long as the run.
class TerminalSession {
 public:
  TerminalSession(Console& console, SerialChannel& printer, HostFile& logFile)
      : console_(console), printer_(printer), log_(console, logFile) {}
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;
  // Left by unwinding (a termination request, a failure) while logging: the pending
  // part row still reaches the file and the file is closed.
  ~TerminalSession();

  void start(std::string_view openText);
  void run();

 private:
  bool handleKey(const KeyText& key);
  void switchLogging();
  void clearDisplay();
  bool echoAndSend(const KeyText& key);
  void showByte(std::uint8_t byte);
  void startNewRow();
  void leave();
  int showReceived();
  void logWhatTheLineHolds();
  void wait(int shown);

  Console& console_;
  SerialChannel& printer_;
  bool loggingOn_ = false;
  int hexRow_ = kPanelTop;
  int rowFill_ = 0;
  int echoColumn_ = kEchoStartColumn;
  DataLog log_;
  ReceivePacing pacing_;
};

TerminalSession::~TerminalSession() {
  if (!loggingOn_) return;
  // The program is going down another way already: a second failure here changes nothing.
  try {
    logWhatTheLineHolds();
  } catch (...) {
  }
  loggingOn_ = false;
  try {
    log_.stopLog(rowFill_, false);
  } catch (...) {
  }
  try {
    log_.close();
  } catch (...) {
  }
}

// Bytes the driver took before the program was asked to end belong in the capture: two
// looks, the second at an empty queue so that it surely reaches the driver. A mark on the
// line only costs the bytes behind it in the queue, not the capture.
void TerminalSession::logWhatTheLineHolds() {
  for (int look = 0; look < 2; ++look) {
    try {
      showReceived();
    } catch (const ErrorCondition&) {
    }
  }
}

void TerminalSession::start(std::string_view openText) {
  normalColors(console_);
  console_.setViewport(2, 24);
  console_.clearViewport();
  drawTerminalScreen(console_);
  console_.setViewport(kPanelTop, kPanelBottom);
  printer_.closeChannel();
  printer_.openChannel(openText);
}

// One pass a wake-up: the keys typed up to now, in order, then every byte of the pass's
// one look at the line. The keyboard is read before the line, so that a key typed before
// a byte arrived acts before that byte is shown.
void TerminalSession::run() {
  for (;;) {
    for (KeyText key = console_.readKeyNoWait(); !key.empty(); key = console_.readKeyNoWait()) {
      if (key == kEscKey || !handleKey(key)) return leave();
    }
    wait(showReceived());
  }
}

// The bytes of this pass's look at the line, all taken from the queue at once; how
// many. (A line that hung up with nothing queued raises its condition here.)
int TerminalSession::showReceived() {
  if (printer_.atEnd()) return 0;
  const std::string bytes =
      printer_.readBytes(std::clamp(printer_.queuedBytes(), 1, kLongestText));
  for (char byte : bytes) showByte(static_cast<std::uint8_t>(byte));
  return static_cast<int>(bytes.size());
}

// While bytes stream in, the line is left alone for a pause (keys still end it), and
// the pause is not cut short for a paint: the paint comes at the first pause at least
// 20 ms after the last one, right after a look, so each wake-up is a look and at most
// one paint. A byte is therefore on screen at most about 40 ms after it arrived: a
// pause of 20 ms or more ends in a paint, a shorter one leaves the byte at most 20 ms
// plus that pause. Only a key's echo is painted as soon as it is due, the pause cut
// short for it (pauseForNextPass). Otherwise the wait lasts until a key or a byte comes,
// with no time limit, and a change still waiting is painted when due.
void TerminalSession::wait(int shown) {
  const NextLook next = pacing_.afterLook(shown, console_.clock().monotonicSeconds());
  if (!next.onArrival) return console_.pauseForNextPass(next.pause);
  const int line = printer_.descriptor();
  console_.idle(kNoTimeout, std::span<const int>(&line, 1), true);
}

// False when the operator gave up a key's byte with Esc on a stalled line: Esc's own
// meaning, to leave, with the byte dropped.
bool TerminalSession::handleKey(const KeyText& key) {
  console_.resetViewport();
  const KeyText text = key == kAltOneKey ? KeyText(kEscKey) : key;
  if (text == kAltLKey) switchLogging();
  if (text == kAltCKey) clearDisplay();
  const bool sent = echoAndSend(text);
  console_.setViewport(kPanelTop, kPanelBottom);
  return sent;
}

void TerminalSession::switchLogging() {
  loggingOn_ = !loggingOn_;
  if (loggingOn_)
    log_.startLog(rowFill_);
  else
    log_.stopLog(rowFill_, true);
}

void TerminalSession::clearDisplay() {
  console_.moveCursor(kEchoRow, 1);
  if (loggingOn_) log_.flushLogRow(rowFill_);
  console_.writeLine(echoLineRow());
  console_.moveCursor(kPanelTop, 1);
  drawEmptyPanel(console_);
  hexRow_ = kPanelTop;
  rowFill_ = 0;
  echoColumn_ = kEchoStartColumn;
}

bool TerminalSession::echoAndSend(const KeyText& key) {
  const EchoStep step = echoStep(echoColumn_, key);
  if (step.blankLine) {
    console_.moveCursor(kEchoRow, 2);
    console_.write(repeated(78, ' '));
  }
  console_.moveCursor(kEchoRow, step.column);
  console_.write(step.echo);
  echoColumn_ = step.nextColumn;
  return step.send.empty() || writeUnlessAbandoned(console_, printer_, step.send);
}

void TerminalSession::showByte(std::uint8_t byte) {
  const std::string hex = hexText(byte);
  const char shown = shownCharacter(byte);
  if (rowFill_ == kBytesPerRow) startNewRow();
  console_.moveCursor(hexRow_, hexColumn(rowFill_));
  console_.write(hex);
  if (loggingOn_) log_.logByte(hex, shown);
  console_.moveCursor(hexRow_, characterColumn(rowFill_));
  console_.write(std::string_view(&shown, 1));
  ++rowFill_;
}

void TerminalSession::startNewRow() {
  if (loggingOn_) log_.endLogRow();
  rowFill_ = 0;
  if (++hexRow_ <= kPanelBottom) return;
  // A line end on the panel's last row scrolls rows 9 to 21 up; row 21 comes in blank
  // and gets its frame again.
  console_.moveCursor(kPanelBottom, 1);
  console_.writeLine("");
  console_.write(emptyBodyRow());
  hexRow_ = kPanelBottom;
}

void TerminalSession::leave() {
  flushKeyboard(console_);
  console_.setViewport(2, 24);
  console_.clearViewport();
  printer_.closeChannel();
  if (!loggingOn_) return;
  // The cleared screen has taken the notice with it.
  loggingOn_ = false;
  log_.stopLog(rowFill_, false);
}

}  // namespace

void runTerminal(Console& console, SerialChannel& printer, HostFile& logFile,
                 std::string_view openText) {
  TerminalSession session(console, printer, logFile);
  session.start(openText);
  session.run();
}

}  // namespace vostra
