#include "printer/DirectoryReader.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "app/ProgramState.h"
#include "platform/Console.h"
#include "printer/PrinterCommand.h"
#include "ui/Layout.h"

namespace vostra {
namespace {

constexpr double kSilenceLimit = 0.5;  // seconds without a reply line
constexpr int kPageLines = 10;

bool isEsc(const KeyText& key) { return key.size() == 1 && key[0] == kEsc; }

// Reads one key if one is waiting; true for Esc. Other keys are consumed and ignored.
bool escPressed() { return isEsc(console().readKeyNoWait()); }

// How long one idle pass may sleep: up to the silence limit (at least a millisecond, so
// the limit is crossed rather than reached); a key or a line ends the sleep sooner.
std::chrono::milliseconds idleStep(double secondsLeft) {
  auto left = std::chrono::milliseconds(static_cast<long>(std::ceil(secondsLeft * 1000.0)));
  return std::max(left, std::chrono::milliseconds(1));
}

void drawRules() {
  Console& con = console();
  con.setViewport(12, 24);
  drawFrameLine();
  con.moveCursor(24, 1);
  drawFrameLine();
  con.setViewport(13, 23);
  con.clearViewport();
}

void showNoResponse() {
  Console& con = console();
  con.setViewport(12, 24);
  con.clearViewport();
  con.moveCursor(15, 1);
  showCentered("No Response From Printer", true);
}

// The page prompt: waits for any key (Esc included) and leaves the prompt in the listing.
void pauseForKey() {
  showCentered(" - More, Press any key. - ", false);
  while (console().readKeyNoWait().empty()) console().idle();
  console().writeLine();
}

// The listing after the request: polls keyboard, silence and channel in that order.
class Listing {
 public:
  bool run() {
    restartSilence();
    for (;;) {
      if (escPressed()) return aborted();
      double silent = console().clock().monotonicSeconds() - silenceStart_;
      if (silent > kSilenceLimit) {
        if (!replyReceived_) showNoResponse();
        return replyReceived_;
      }
      SerialChannel& printer = state().printer;
      if (int fd = printer.descriptor(); printer.atEnd()) {
        console().idle(idleStep(kSilenceLimit - silent), {&fd, 1}, true);
        continue;
      }
      std::string line;
      try {
        // A line whose CR never comes must not hold the operator: Esc still aborts.
        line = printer.readLine(escPressed);
      } catch (const ReadCancelled&) {
        return aborted();
      }
      show(line);
      restartSilence();
    }
  }

 private:
  void restartSilence() { silenceStart_ = console().clock().monotonicSeconds(); }

  bool aborted() {
    showCentered("READ ABORTED", false);
    return replyReceived_;
  }

  void show(const std::string& line) {
    if (pageCount_ == kPageLines) {
      pauseForKey();
      pageCount_ = 0;
    }
    console().writeLine(line);
    ++pageCount_;
    replyReceived_ = true;
  }

  bool replyReceived_ = false;
  int pageCount_ = 0;
  double silenceStart_ = 0.0;
};

}  // namespace

bool readDirectory(char typeLetter) {
  drawRules();
  ProgramState& s = state();
  s.printer.openChannel(s.portSpec + s.handshakeOptions);
  s.printer.write(PrinterCommand::directoryRequest(typeLetter));
  return Listing{}.run();
}

}  // namespace vostra
