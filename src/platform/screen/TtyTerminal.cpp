#include "platform/screen/TtyTerminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/Signals.h"
#include "platform/screen/EscapeDelay.h"
#include "platform/screen/LocaleCharacters.h"

namespace vostra {
namespace {

// The entry of $TERM, once standard input and output are known to be a terminal.
TerminfoEntry terminalEntry() {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO))
    throw std::runtime_error("standard input and output must be a terminal");
  return TerminfoEntry::load();
}

void writeOut(std::string_view bytes) { writeTerminal(STDOUT_FILENO, bytes); }

std::string blockCursorSequence(const TerminfoEntry& entry) {
  return TerminfoEntry::formatted(entry.string("Ss"), 2);  // DECSCUSR 2: a steady block
}

}  // namespace

TtyTerminal::TtyTerminal() : TtyTerminal(utf8Locale()) {}

TtyTerminal::TtyTerminal(bool unicode)
    : entry_(terminalEntry()),
      savedMode_(STDIN_FILENO),
      crashRestore_(STDIN_FILENO, savedMode_.mode(), STDOUT_FILENO, leavingSequence(entry_)),
      takeover_(STDIN_FILENO, rawLineMode(savedMode_.mode()), STDOUT_FILENO, entry_.string("smcup"),
                leavingSequence(entry_)),
      painter_(TerminalSequences::of(entry_, unicode)),
      decoder_(unicode ? KeyDecoder::Encoding::utf8 : KeyDecoder::Encoding::latin1,
               escapeDelayFromEnvironment()),
      cursorHidden_(entry_.string("civis")),
      cursorShown_(normalCursor(entry_)),
      blockCursorOn_(blockCursorSequence(entry_)),
      blockCursorOff_(entry_.string("Se")) {
  followChange();
}

void TtyTerminal::present(const Screen& screen) {
  latest_ = screen;
  followSignals();
  draw();
}

void TtyTerminal::draw() {
  if (!latest_) return;
  if (rows_ < kScreenRows || columns_ < kScreenColumns) return showSizeNotice();
  noticeShown_ = false;
  std::string bytes = painter_.update(*latest_, rows_, columns_);
  setCursor(latest_->cursorVisible, latest_->blockCursor, bytes);
  writeOut(bytes);  // the picture and the cursor in one write
}

void TtyTerminal::showSizeNotice() {
  if (noticeShown_) return;
  std::string bytes = painter_.notice(rows_, columns_);
  setCursor(false, blockShape_.value_or(false), bytes);
  writeOut(bytes);
  noticeShown_ = true;
}

void TtyTerminal::setCursor(bool visible, bool block, std::string& out) {
  if (cursorVisible_ != visible) {
    out += visible ? cursorShown_ : cursorHidden_;
    cursorVisible_ = visible;
  }
  if (!visible || blockShape_ == block || blockCursorOn_.empty()) return;
  out += block ? blockCursorOn_ : blockCursorOff_;
  blockShape_ = block;
}

// A stop request gives the terminal back and stops; a continue after a stop that the
// program did not see sets its line mode again. After either, and after a resize, the
// whole picture is painted again. True when anything arrived.
bool TtyTerminal::followSignals() {
  const TerminalEvents events = signals_.take();
  if (!events.any()) return false;
  if (events.stop) {
    takeover_.giveBack(savedMode_.mode());
    signals_.stopNow();
    takeover_.takeBack();
  } else if (events.continued) {
    takeover_.setRawMode();
  }
  followChange();
  return true;
}

// At the start, after SIGWINCH and after a continue: the terminal's size asked again,
// and everything painted again, the cursor's state included.
void TtyTerminal::followChange() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows_ = size.ws_row;
    columns_ = size.ws_col;
  } else if (rows_ == 0) {  // no size from the terminal: what its entry says
    rows_ = std::max(entry_.number("lines"), 1);
    columns_ = std::max(entry_.number("cols"), 1);
  }
  painter_.forget();
  noticeShown_ = false;
  cursorVisible_.reset();
  blockShape_.reset();
}

namespace {

using SteadyClock = std::chrono::steady_clock;

// A look at standard input this recent took everything there was: another can wait.
// A poll that lasted this long slept, so standard input was empty until it woke.
constexpr std::chrono::milliseconds kJustNow{1};

}  // namespace

std::optional<KeyText> TtyTerminal::readKey() {
  if (auto key = decoder_.next()) return key;
  if (followSignals()) draw();
  if (SteadyClock::now() - quietAt_ >= kJustNow || decoder_.pending()) readInput(quietAt_);
  decoder_.expire(quietAt_);
  if (auto key = decoder_.next()) return key;
  if (hungUp_) hangUp();
  return std::nullopt;
}

void TtyTerminal::takeInput() {
  if (SteadyClock::now() - quietAt_ >= kJustNow) readInput(quietAt_);
}

void TtyTerminal::readInput(Instant arrival) {
  if (hungUp_) return;
  pollfd input{STDIN_FILENO, POLLIN, 0};
  while (::poll(&input, 1, 0) > 0) {
    if (!(input.revents & POLLIN)) {  // POLLHUP or POLLERR alone
      hungUp_ = true;
      return;
    }
    char buffer[512];
    ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (count > 0) {
      decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(count)), arrival);
      if (static_cast<std::size_t>(count) < sizeof buffer) break;
    } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
      hungUp_ = true;
      return;
    }
  }
  quietAt_ = SteadyClock::now();
}

// The terminal went away: the program ends as on SIGHUP, through the normal unwinding.
void TtyTerminal::hangUp() {
  hungUp_ = true;
  throw ProgramExit{128 + SIGHUP};
}

// Standard input is watched in every wait; what comes is decoded at once. Keys end the
// wait only when the request is for them; a lone ESC is decided when the escape delay
// has passed with nothing after it.
void TtyTerminal::wait(const WaitRequest& request) {
  const Instant start = SteadyClock::now();
  for (bool first = true;; first = false) {
    if (followSignals()) draw();
    decoder_.expire(quietAt_);
    if (request.keyboard && (decoder_.hasKey() || hungUp_)) return;
    std::chrono::milliseconds timeout = request.timeout;
    if (timeout != kNoTimeout) {
      timeout -= std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start);
      if (!first && timeout <= std::chrono::milliseconds::zero()) return;
    }
    if (request.keyboard && decoder_.pending())
      timeout = std::min(timeout, std::max(decoder_.timeLeft(SteadyClock::now()), std::chrono::milliseconds::zero()));
    if (pollOnce(request, timeout)) return;
  }
}

bool TtyTerminal::pollOnce(const WaitRequest& request, std::chrono::milliseconds timeout) {
  std::vector<pollfd> fds;
  const bool watchInput = !hungUp_;
  if (watchInput) fds.push_back({STDIN_FILENO, POLLIN, 0});
  for (int fd : request.descriptors) fds.push_back({fd, POLLIN, 0});
  if (int wake = terminationWakeDescriptor(); wake >= 0) fds.push_back({wake, POLLIN, 0});
  fds.push_back({signals_.descriptor(), POLLIN, 0});
  const Instant start = SteadyClock::now();
  if (::poll(fds.data(), fds.size(), pollTimeout(timeout)) < 0) return true;  // a signal: the caller looks
  const Instant woke = SteadyClock::now();
  if (watchInput && fds[0].revents != 0)
    // A poll that slept was woken by the bytes; one that ended at once found them
    // waiting since the last look.
    readInput(woke - start >= kJustNow ? woke : quietAt_);
  else if (watchInput)
    quietAt_ = woke;
  if (followSignals()) draw();
  return std::any_of(fds.begin() + (watchInput ? 1 : 0), fds.end(), [](const pollfd& fd) { return fd.revents != 0; });
}

void TtyTerminal::beep() { writeOut(entry_.string("bel")); }

}  // namespace vostra
