#include "printer/DirectoryReader.h"

#include <string>

#include "platform/screen/Console.h"
#include "printer/DirectoryReply.h"
#include "printer/PrinterCommand.h"
#include "ui/Layout.h"
#include "ui/LineWrite.h"

namespace vostra {
namespace {

constexpr int kPageLines = 10;

void drawRules(Console& console) {
  console.setViewport(12, 24);
  drawFrameLine(console);
  console.moveCursor(24, 1);
  drawFrameLine(console);
  console.setViewport(13, 23);
  console.clearViewport();
}

void showNoResponse(Console& console) {
  console.setViewport(12, 24);
  console.clearViewport();
  console.moveCursor(15, 1);
  showCentered(console, "No Response From Printer", true);
}

// The page prompt: waits for any key (Esc included) and leaves the prompt in the listing.
// The reply lines that arrive meanwhile are taken from the driver into the queue, to be
// listed after the key.
void pauseForKey(Console& console, SerialChannel& printer) {
  showCentered(console, " - More, Press any key. - ", false);
  console.waitKey([&printer] { printer.bytesWaiting(); });
  console.writeLine();
}

// The listing of the reply lines, ten to a page, each page after the first asked for
// with a key.
class Listing {
 public:
  Listing(Console& console, SerialChannel& printer) : console_(console), printer_(printer) {}

  void show(const std::string& line) {
    if (pageCount_ == kPageLines) {
      pauseForKey(console_, printer_);
      pageCount_ = 0;
    }
    console_.writeLine(line);
    ++pageCount_;
    shownAny_ = true;
  }

  // The end of the reply; true when at least one line was shown.
  bool end(ReplyEnd how) const {
    if (how == ReplyEnd::escape)
      showCentered(console_, "READ ABORTED", false);
    else if (!shownAny_)
      showNoResponse(console_);
    return shownAny_;
  }

 private:
  Console& console_;
  SerialChannel& printer_;
  bool shownAny_ = false;
  int pageCount_ = 0;
};

}  // namespace

bool readDirectory(Console& console, SerialChannel& printer, std::string_view openText,
                   char typeLetter) {
  drawRules(console);
  printer.openChannel(openText);
  Listing listing(console, printer);
  // Esc while the request waits on a stalled line ends the listing as Esc while polling does.
  if (!writeUnlessAbandoned(console, printer, PrinterCommand::directoryRequest(typeLetter)))
    return listing.end(ReplyEnd::escape);
  DirectoryReply reply(console, printer);
  for (;;) {
    ReplyStep step = reply.next();
    if (step.end != ReplyEnd::none) return listing.end(step.end);
    listing.show(step.line);
  }
}

}  // namespace vostra
