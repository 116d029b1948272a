#include "printer/DirectoryReader.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "platform/Console.h"
#include "printer/PrinterCommand.h"
#include "ui/Layout.h"
#include "platform/ControlCharacters.h"

namespace vostra {
namespace {

constexpr double kSilenceLimit = 0.5;  // seconds without a reply line
constexpr int kPageLines = 10;
constexpr std::chrono::milliseconds kPollStep{20};
// The reply bytes a listing keeps waiting: the printer goes on answering while a page
// waits for its key, and a full printer's directory (some two thousand lines of about
// thirty bytes) must not overflow the queue. A printer that floods the line still does.
constexpr int kHeldReplyLimit = 64 * 1024;

bool isEsc(const KeyText& key) { return key.size() == 1 && key[0] == kEsc; }

// Reads one key if one is waiting; true for Esc. Other keys are consumed and ignored.
bool escPressed() { return isEsc(console().readKeyNoWait()); }

// How long one idle pass may sleep: a short step, never past the silence limit (but at
// least a millisecond, so the limit is crossed rather than reached).
std::chrono::milliseconds idleStep(double secondsLeft) {
  auto left = std::chrono::milliseconds(static_cast<long>(std::ceil(secondsLeft * 1000.0)));
  return std::clamp(left, std::chrono::milliseconds(1), kPollStep);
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
// The reply lines that arrive meanwhile are taken from the driver into the queue, to be
// listed after the key.
void pauseForKey(SerialChannel& printer) {
  showCentered(" - More, Press any key. - ", false);
  console().waitKey([&printer] { printer.bytesWaiting(); });
  console().writeLine();
}

// The printer channel keeps up to kHeldReplyLimit reply bytes while a listing runs.
class HeldReplies {
 public:
  explicit HeldReplies(SerialChannel& printer) : printer_(printer) {
    printer_.setReceiveLimit(kHeldReplyLimit);
  }
  ~HeldReplies() { printer_.setReceiveLimit(SerialChannel::kQueueSize); }
  HeldReplies(const HeldReplies&) = delete;
  HeldReplies& operator=(const HeldReplies&) = delete;

 private:
  SerialChannel& printer_;
};

// The listing after the request: polls keyboard, silence and channel in that order.
class Listing {
 public:
  explicit Listing(SerialChannel& printer) : printer_(printer) {}

  bool run() {
    HeldReplies held(printer_);
    restartSilence();
    for (;;) {
      if (escPressed()) return aborted();
      double silent = console().clock().monotonicSeconds() - silenceStart_;
      if (silent > kSilenceLimit) {
        if (!replyReceived_) showNoResponse();
        return replyReceived_;
      }
      if (int fd = printer_.descriptor(); printer_.atEnd()) {
        console().idle(idleStep(kSilenceLimit - silent), {&fd, 1}, true);
        continue;
      }
      std::string line;
      try {
        // A line whose CR never comes must not hold the operator: Esc still aborts.
        line = printer_.readLine(escPressed);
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
      pauseForKey(printer_);
      pageCount_ = 0;
    }
    console().writeLine(line);
    ++pageCount_;
    replyReceived_ = true;
  }

  SerialChannel& printer_;
  bool replyReceived_ = false;
  int pageCount_ = 0;
  double silenceStart_ = 0.0;
};

}  // namespace

bool readDirectory(SerialChannel& printer, std::string_view openText, char typeLetter) {
  drawRules();
  printer.openChannel(openText);
  printer.write(PrinterCommand::directoryRequest(typeLetter));
  return Listing(printer).run();
}

}  // namespace vostra
