/*
 * Keeps the last presented screen and brings the terminal in line with it, while turning raw input
 * bytes into keys. The two sides meet at a resize: present, readKey and wait each take up a
 * pending one, which discards what is known of the terminal's contents and redraws. Drawing goes
 * through one of two painters chosen at construction, or shows the size notice instead. For keys,
 * wait sleeps until input, a signal or a deadline, and readKey then reads without blocking and
 * hands out one key per call.
 */
#include "platform/screen/CursesTerminal.h"

#define NCURSES_NOMACROS
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/screen/EscapeDelay.h"
#include "platform/base/Signals.h"

namespace vostra {
namespace {

// Called from the first member initializer, so redirected input or output is refused before curses
// starts.
int terminalInput() {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO))
    throw std::runtime_error("standard input and output must be a terminal");
  return STDIN_FILENO;
}

bool utf8Locale() { return std::string_view(nl_langinfo(CODESET)) == "UTF-8"; }

// Bytes for the terminal itself, after curses has sent what it had.
void writeTerminal(std::string_view bytes) {
  // write goes past stdio's buffer, so what is still in it has to leave first or the bytes would
  // arrive out of order. The loop below resumes after a partial write; on an error other than
  // EINTR the rest is dropped.
  std::fflush(stdout);
  while (!bytes.empty()) {
    ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// `text` broken at spaces into lines of at most `width` characters (a longer word is cut).
void wrapWords(std::string_view text, std::size_t width, std::vector<std::string>& lines) {
  width = std::max<std::size_t>(width, 1);
  while (!text.empty()) {
    std::size_t length = text.size();
    if (length > width) {
      // The search starts at index width, so a space right after a full line counts: "hello world"
      // at width 5 gives "hello" and "world". Breaking at a space at index 0 would give an empty
      // line, so the text is cut at width instead.
      std::size_t space = text.rfind(' ', width);
      length = space == std::string_view::npos || space == 0 ? width : space;
    }
    lines.emplace_back(text.substr(0, length));
    text.remove_prefix(length);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
}

// The size notice for a terminal of `columns` x `rows`, on one line when it fits and
// otherwise a line (or more) per half.
std::vector<std::string> sizeNotice(int columns, int rows) {
  std::string needed = "This program needs a terminal of at least " +
                       std::to_string(kScreenColumns) + " x " + std::to_string(kScreenRows) + ";";
  std::string actual = "this one is " + std::to_string(columns) + " x " + std::to_string(rows) + ".";
  auto width = static_cast<std::size_t>(std::max(columns, 1));
  std::vector<std::string> lines;
  if (needed.size() + 1 + actual.size() <= width) {
    lines.push_back(needed + " " + actual);
  } else {
    wrapWords(needed, width, lines);
    wrapWords(actual, width, lines);
  }
  return lines;
}

// In a UTF-8 locale the cells are painted by writing the terminal's sequences directly,
// where the terminal has what that needs; otherwise curses paints them.
std::optional<SequencePainter> sequencePainterFor(bool colours) {
  if (!utf8Locale()) return std::nullopt;
  TerminalSequences sequences = TerminalSequences::ofTerminal(colours);
  if (!SequencePainter::canPaint(sequences)) return std::nullopt;
  return SequencePainter(std::move(sequences));
}

}  // namespace

// Members are built in header order, and that order matters: savedMode_ comes before session_
// changes the terminal's mode, and the capability lookups after it need the terminfo entry that
// session_ has loaded.
CursesTerminal::CursesTerminal()
    : savedMode_(terminalInput()),
      crashRestore_(STDIN_FILENO, savedMode_.mode(), STDOUT_FILENO,
                    CursesSession::resetSequence()),
      painter_(utf8Locale(), session_.colours()),
      sequencePainter_(sequencePainterFor(session_.colours())),
      decoder_(utf8Locale() ? KeyDecoder::Encoding::utf8 : KeyDecoder::Encoding::latin1),
      escapeDelay_(escapeDelayFromEnvironment()),
      blockCursorOn_(CursesSession::blockCursorSequence()),
      blockCursorOff_(CursesSession::normalCursorSequence()) {}

CursesTerminal::~CursesTerminal() {
  if (blockShape_) writeTerminal(blockCursorOff_);
}

void CursesTerminal::present(const Screen& screen) {
  latest_ = screen;
  if (resize_.take()) followResize();
  draw();
}

void CursesTerminal::draw() {
  if (!latest_) return;
  if (LINES < kScreenRows || COLS < kScreenColumns) return showSizeNotice();
  noticeShown_ = false;
  if (sequencePainter_) {
    writeTerminal(sequencePainter_->update(*latest_, LINES, COLS));
    setCursor(latest_->cursorVisible, latest_->blockCursor);
    return;
  }
  if (!shown_) clear();  // everything, including any cells beyond 80 x 25
  paintCells(*latest_);
  move(latest_->cursorRow - 1, latest_->cursorColumn - 1);
  refresh();
  setCursor(latest_->cursorVisible, latest_->blockCursor);
  shown_ = latest_;
}

void CursesTerminal::paintCells(const Screen& screen) {
  for (int row = 1; row <= kScreenRows; ++row)
    for (int column = 1; column <= kScreenColumns; ++column)
      if (!shown_ || shown_->at(row, column) != screen.at(row, column))
        painter_.paint(row, column, screen.at(row, column));
}

void CursesTerminal::showSizeNotice() {
  if (noticeShown_) return;
  auto lines = sizeNotice(COLS, LINES);
  clear();
  attrset(A_NORMAL);
  int top = std::max(0, (LINES - static_cast<int>(lines.size())) / 2);
  for (int i = 0; i < static_cast<int>(lines.size()) && top + i < LINES; ++i) {
    int left = std::max(0, (COLS - static_cast<int>(lines[i].size())) / 2);
    mvaddnstr(top + i, left, lines[i].c_str(), COLS - left);
  }
  refresh();
  setCursor(false, blockShape_);
  shown_.reset();  // once it fits again, the picture is painted in full
  if (sequencePainter_) sequencePainter_->forget();
  noticeShown_ = true;
}

void CursesTerminal::setCursor(bool visible, bool block) {
  if (cursorVisible_ != visible) {
    curs_set(visible ? 1 : 0);
    cursorVisible_ = visible;
  }
  // While the cursor is hidden a new shape is not sent and blockShape_ keeps its old value, so the
  // next call that shows the cursor still sees the difference and sends it.
  if (!visible || block == blockShape_ || blockCursorOn_.empty()) return;
  writeTerminal(block ? blockCursorOn_ : blockCursorOff_);
  blockShape_ = block;
}

// After SIGWINCH or SIGCONT: curses learns the size, and the next draw repaints
// everything.
void CursesTerminal::followResize() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
    resize_term(size.ws_row, size.ws_col);
  // The terminal may have rearranged its contents, so the record of them is dropped for both
  // painters, and a size notice is drawn anew with the new numbers.
  shown_.reset();
  if (sequencePainter_) sequencePainter_->forget();
  noticeShown_ = false;
}

std::optional<KeyText> CursesTerminal::readKey() {
  // Keys already decoded go out first, even after a hang-up; once they are used up, hangUp throws
  // again.
  if (auto key = decoder_.next()) return key;
  if (hungUp_) hangUp();
  if (resize_.take()) {
    followResize();
    draw();
  }
  readInput();
  if (decoder_.pending() && escapeTimeLeft() <= std::chrono::milliseconds::zero())
    decoder_.timeout();
  return decoder_.next();
}

// Whatever standard input holds now; never waits.
void CursesTerminal::readInput() {
  // The exchange clears the flag, so one quiet wait saves one look and the next call polls again.
  if (std::exchange(inputSeenQuiet_, false)) return;
  pollfd input{STDIN_FILENO, POLLIN, 0};
  while (::poll(&input, 1, 0) > 0) {
    if (!(input.revents & POLLIN)) return hangUp();  // POLLHUP or POLLERR alone
    char buffer[512];
    ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (count > 0) {
      decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(count)));
      lastInput_ = std::chrono::steady_clock::now();
      // A short read means the input is drained; a full 512 bytes may have more behind it, so poll
      // is asked again.
      if (static_cast<std::size_t>(count) < sizeof buffer) return;
    } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
      return hangUp();
    }
  }
}

// The terminal went away: the program ends as on SIGHUP, through the normal unwinding.
void CursesTerminal::hangUp() {
  // Set before the throw, so that a later wait leaves standard input out; a closed input would end
  // its poll at once.
  hungUp_ = true;
  throw ProgramExit{128 + SIGHUP};
}

std::chrono::milliseconds CursesTerminal::escapeTimeLeft() const {
  auto waited = std::chrono::steady_clock::now() - lastInput_;
  // Rounded up, so a remainder under a millisecond does not count as expired: 29.4 ms waited of 30
  // leaves 1 ms, not 0.
  return std::chrono::ceil<std::chrono::milliseconds>(escapeDelay_ - waited);
}

void CursesTerminal::wait(const WaitRequest& request) {
  if (resize_.take()) {
    followResize();
    draw();
  }
  if (request.keyboard && decoder_.hasKey()) return;
  std::chrono::milliseconds timeout = request.timeout;
  if (request.keyboard && decoder_.pending()) {
    // A lone ESC becomes Esc when nothing follows within the escape delay.
    auto left = escapeTimeLeft();
    if (left <= std::chrono::milliseconds::zero()) {
      decoder_.timeout();
      return;
    }
    // The shorter wait wins: with 1000 ms requested and 12 of 30 ms gone, poll gets 18.
    timeout = std::min(timeout, left);
  }
  std::vector<pollfd> fds;
  const bool watchInput = request.keyboard && !hungUp_;
  if (watchInput) fds.push_back({STDIN_FILENO, POLLIN, 0});
  for (int fd : request.descriptors) fds.push_back({fd, POLLIN, 0});
  if (int wake = terminationWakeDescriptor(); wake >= 0) fds.push_back({wake, POLLIN, 0});
  fds.push_back({resize_.descriptor(), POLLIN, 0});
  const bool polled = ::poll(fds.data(), fds.size(), pollTimeout(timeout)) >= 0;
  // fds[0] is standard input only when watchInput put it there first, hence the guard. A failed
  // poll says nothing about the input, so the flag stays false.
  inputSeenQuiet_ = watchInput && polled && fds[0].revents == 0;
  if (resize_.take()) {
    followResize();
    draw();
  }
}

void CursesTerminal::beep() { ::beep(); }

}  // namespace vostra
