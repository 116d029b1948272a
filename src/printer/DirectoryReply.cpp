#include "printer/DirectoryReply.h"

#include <algorithm>
#include <chrono>

#include "platform/screen/Console.h"
#include "platform/base/ControlCharacters.h"

namespace vostra {
namespace {

constexpr double kSilenceLimit = 0.5;  // seconds without a reply line
// The reply bytes a listing keeps waiting: the printer goes on answering while a page
// waits for its key, and a full printer's directory (some two thousand lines of about
// thirty bytes) must not overflow the queue. A printer that floods the line still does.
constexpr int kHeldReplyLimit = 64 * 1024;

bool isEsc(const KeyText& key) { return key.size() == 1 && key[0] == kEsc; }

// Reads one key if one is waiting; true for Esc. Other keys are consumed and ignored.
bool escPressed(Console& console) { return isEsc(console.readKeyNoWait()); }

// How long one idle pass may sleep: up to the silence limit (at least a millisecond, so
// the limit is crossed rather than reached); a key or a line ends the sleep sooner.
std::chrono::milliseconds idleStep(double secondsLeft) {
  auto left = std::chrono::ceil<std::chrono::milliseconds>(std::chrono::duration<double>(secondsLeft));
  return std::max(left, std::chrono::milliseconds(1));
}

}  // namespace

DirectoryReply::DirectoryReply(Console& console, SerialChannel& printer)
    : console_(console), printer_(printer) {
  printer_.setReceiveLimit(kHeldReplyLimit);
}

DirectoryReply::~DirectoryReply() { printer_.setReceiveLimit(SerialChannel::kQueueSize); }

ReplyStep DirectoryReply::next() {
  Clock& clock = console_.clock();
  const double silenceStart = clock.monotonicSeconds();
  for (;;) {
    if (escPressed(console_)) return {ReplyEnd::escape, {}};
    const double silent = clock.monotonicSeconds() - silenceStart;
    if (silent > kSilenceLimit) return {ReplyEnd::silence, {}};
    if (int fd = printer_.descriptor(); printer_.atEnd()) {
      console_.idle(idleStep(kSilenceLimit - silent), {&fd, 1}, true);
      continue;
    }
    try {
      return {ReplyEnd::none, printer_.readLine([this] { return escPressed(console_); })};
    } catch (const ReadCancelled&) {
      return {ReplyEnd::escape, {}};
    }
  }
}

}  // namespace vostra
