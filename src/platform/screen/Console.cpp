/*
 * Keeps a character screen in memory, moves a cursor through it for the text and control bytes
 * written, and shows it through a terminal that also supplies keys and sleeps. Edits change cells
 * and mark the screen dirty; painting follows later, rate-limited when the key, refresh and idle
 * paths do it. Column kScreenColumns + 1 means a full row whose line end is still owed, so code
 * that reads the column must allow for it.
 */
#include "platform/screen/Console.h"

#include <poll.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/base/ErrorCondition.h"
#include "platform/base/Signals.h"

namespace vostra {
namespace {

constexpr double kPresentInterval = 0.020;

// Codes below 32 that are not listed are drawn as glyphs and take a cell. A code added here also
// needs a case in control, or it is silently dropped.
bool isControl(std::uint8_t ch) {
  switch (ch) {
    case 7: case 9: case 10: case 11: case 12: case 13: case 28: case 29: case 30: case 31:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The termination descriptor joins the caller's, so that a request ends even a wait without
// descriptors. The keyboard flag has no effect here.
void NullTerminal::wait(const WaitRequest& request) {
  std::vector<pollfd> fds;
  for (int fd : request.descriptors) fds.push_back({fd, POLLIN, 0});
  if (int wake = terminationWakeDescriptor(); wake >= 0) fds.push_back({wake, POLLIN, 0});
  ::poll(fds.data(), fds.size(), pollTimeout(request.timeout));
}

void Console::changed() { dirty_ = true; }

void Console::setViewport(int top, int bottom) {
  if (top < 1 || top > bottom || bottom > kScreenRows) throw ErrorCondition(Condition::illegalFunctionCall);
  top_ = top;
  bottom_ = bottom;
  row_ = top;
  column_ = 1;
  changed();
}

void Console::resetViewport() { setViewport(1, kScreenRows); }

void Console::blankRow(int row) {
  for (int column = 1; column <= kScreenColumns; ++column) screen_.at(row, column) = {' ', attr_};
}

void Console::clearViewport() {
  for (int row = top_; row <= bottom_; ++row) blankRow(row);
  row_ = top_;
  column_ = 1;
  changed();
}

void Console::clearScreen() {
  clearViewport();
  blankRow(kScreenRows);
}

// An omitted column keeps the current one, cut to the last column, which cancels an owed line end.
// The last screen row is accepted even outside the viewport.
void Console::moveCursor(std::optional<int> row, std::optional<int> column) {
  int newRow = row.value_or(row_);
  int newColumn = column.value_or(std::min(column_, kScreenColumns));
  if (!(inViewport(newRow) || newRow == kScreenRows) || newColumn < 1 || newColumn > kScreenColumns)
    throw ErrorCondition(Condition::illegalFunctionCall);
  row_ = newRow;
  column_ = newColumn;
  changed();
}

void Console::setCursorVisible(bool visible, std::optional<int> startLine,
                               std::optional<int> stopLine) {
  if ((startLine && (*startLine < 0 || *startLine > 31)) ||
      (stopLine && (*stopLine < 0 || *stopLine > 31)) || (stopLine && !startLine))
    throw ErrorCondition(Condition::illegalFunctionCall);
  screen_.cursorVisible = visible;
  // A start line alone also serves as the stop line, so 0 alone gives no block, while 0 with 7
  // does.
  if (startLine) screen_.blockCursor = *startLine <= 1 && stopLine.value_or(*startLine) >= 7;
  changed();
}

void Console::setColors(int foreground, int background) {
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15) throw ErrorCondition(Condition::illegalFunctionCall);
  // Foreground 16 to 31 keeps its low four bits and sets bit 7; background 8 to 15 folds onto 0 to
  // 7. Foreground 23 on background 1 gives 0x97.
  attr_ = static_cast<std::uint8_t>((foreground & 0x0F) | ((background & 0x07) << 4) |
                                    (foreground >= 16 ? 0x80 : 0));
}

void Console::scrollViewport() {
  // Copying from the top down reads each row before it is overwritten.
  for (int row = top_; row < bottom_; ++row)
    std::copy_n(&screen_.at(row + 1, 1), kScreenColumns, &screen_.at(row, 1));
  blankRow(bottom_);
}

void Console::lineEnd() {
  column_ = 1;
  // From the last screen row below the viewport, text continues on the viewport's bottom row,
  // which is scrolled free first.
  if (row_ == kScreenRows && !inViewport(row_)) {
    row_ = bottom_;
    scrollViewport();
  } else if (row_ == bottom_) {
    scrollViewport();
  } else {
    ++row_;
  }
}

void Console::putGlyph(std::uint8_t ch) {
  if (column_ > kScreenColumns) lineEnd();
  screen_.at(row_, column_) = {ch, attr_};
  ++column_;
}

void Console::control(std::uint8_t ch) {
  switch (ch) {
    case 7:
      terminal_.beep();
      break;
    case 9:
      // At least one space is written, so a tab at column 9 moves on to column 17.
      do putGlyph(' ');
      while ((column_ - 1) % 8 != 0);
      break;
    case 10: case 13:
      lineEnd();
      break;
    case 11:
      row_ = top_;
      column_ = 1;
      break;
    case 12:
      clearScreen();
      break;
    case 28:
      if (column_ >= kScreenColumns) {
        column_ = 1;
        if (row_ < bottom_) ++row_;
      } else {
        ++column_;
      }
      break;
    case 29:
      if (column_ > kScreenColumns) column_ = kScreenColumns;
      if (column_ == 1) {
        if (row_ > top_) {
          row_ = std::min(row_ - 1, bottom_);
          column_ = kScreenColumns;
        }
      } else {
        --column_;
      }
      break;
    case 30:
      row_ = inViewport(row_) ? std::max(top_, row_ - 1) : bottom_;
      break;
    case 31:
      row_ = inViewport(row_) ? std::min(bottom_, row_ + 1) : row_;
      break;
  }
}

void Console::write(std::string_view text) {
  int columnsLeft = column_ > kScreenColumns ? 0 : kScreenColumns - column_ + 1;
  // A text too long for the rest of the row starts on a new one: with three cells left, four bytes
  // move down whole. Control bytes count towards the length too.
  if (!text.empty() && static_cast<int>(text.size()) > columnsLeft && column_ != 1) lineEnd();
  for (char c : text) {
    auto ch = static_cast<std::uint8_t>(c);
    if (isControl(ch))
      control(ch);
    else
      putGlyph(ch);
  }
  changed();
}

void Console::writeLine(std::string_view text) {
  write(text);
  // A text that exactly fills the row still owes its line end, and this pays it, so no blank row
  // follows.
  lineEnd();
  changed();
}

void Console::putCell(int row, int column, Cell cell) {
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns)
    throw ErrorCondition(Condition::illegalFunctionCall);
  if (screen_.at(row, column) == cell) return;
  screen_.at(row, column) = cell;
  changed();
}

// Reports where the next glyph would land, without scrolling or moving anything: an owed line end
// counts as already taken.
int Console::cursorRow() const {
  if (column_ <= kScreenColumns) return row_;
  if (row_ == kScreenRows && !inViewport(row_)) return bottom_;
  return row_ == bottom_ ? row_ : row_ + 1;
}

int Console::cursorColumn() const { return column_ > kScreenColumns ? 1 : column_; }

std::chrono::milliseconds Console::refresh(std::chrono::milliseconds timeout) {
  terminal_.takeInput();
  return paintWhenDue(timeout);
}

// Paints at most every 20 ms: a loop that idles after every received byte would
// otherwise repaint once per byte. A change is shown at the latest 20 ms after it.
std::chrono::milliseconds Console::paintWhenDue(std::chrono::milliseconds timeout) {
  if (!dirty_ || presentIfDue()) return timeout;
  // The whole milliseconds left, and one more, so that the wait ends after the change
  // is due (the small term keeps a reading a hair short of a whole millisecond from
  // ending just before it).
  const double left = (kPresentInterval - (clock_.monotonicSeconds() - lastPresent_)) * 1000.0;
  // If the last paint was 7.5 ms ago, 12.5 ms are left and the wait is capped at 13.
  return std::min(timeout, std::chrono::milliseconds(static_cast<long>(std::floor(left + 1e-6)) + 1));
}

bool Console::presentIfDue() {
  if (!dirty_ || clock_.monotonicSeconds() - lastPresent_ < kPresentInterval) return false;
  present();
  return true;
}

void Console::present() {
  terminal_.takeInput();
  screen_.cursorRow = row_;
  screen_.cursorColumn = std::min(column_, kScreenColumns);
  terminal_.present(screen_);
  dirty_ = false;
  keyTaken_ = false;
  lastPresent_ = clock_.monotonicSeconds();
}

KeyText Console::readKeyNoWait() {
  checkTermination();
  presentIfDue();
  if (!putBack_.empty()) {
    KeyText key = std::move(putBack_.front());
    putBack_.pop_front();
    keyTaken_ = true;
    return key;
  }
  if (auto key = terminal_.readKey()) {
    keyTaken_ = true;
    return *key;
  }
  return {};
}

void Console::putBack(std::span<const KeyText> keys) {
  // Keys go in front of those put back earlier, in their given order, and are read before the
  // terminal's.
  putBack_.insert(putBack_.begin(), keys.begin(), keys.end());
}

KeyText Console::waitKey(const std::function<void()>& eachPass) {
  for (;;) {
    KeyText key = readKeyNoWait();
    if (!key.empty()) return key;
    if (eachPass) eachPass();
    idle();
  }
}

void Console::pause(double seconds) {
  const double end = clock_.monotonicSeconds() + seconds;
  // The time left is measured again after each wake, so early wake-ups do not shorten the pause.
  // The extra millisecond keeps a remainder below one from becoming a zero timeout that spins.
  for (double left = seconds; left > 0; left = end - clock_.monotonicSeconds())
    idle(std::chrono::milliseconds(static_cast<long>(left * 1000.0) + 1), {}, false);
}

void Console::idle(std::chrono::milliseconds timeout, std::span<const int> descriptors,
                   bool keyboard) {
  checkTermination();
  sleep({descriptors, keyboard, paintWhenDue(timeout)});
}

void Console::pauseForNextPass(std::chrono::milliseconds timeout) {
  checkTermination();
  // Only after a key taken since the last paint is the sleep shortened for a pending change.
  // Otherwise a change not yet due waits for a later pass.
  if (keyTaken_)
    timeout = paintWhenDue(timeout);
  else
    presentIfDue();
  sleep({{}, true, timeout});
}

void Console::sleep(const WaitRequest& request) {
  terminal_.wait(request);
  // Counted before the termination check, so that a sleep ended by a request counts as well.
  ++wakeups_;
  checkTermination();
}

float Console::secondsSinceMidnight() { return vostra::secondsSinceMidnight(clock_.localTime()); }

std::string Console::timeOfDay() { return vostra::timeOfDay(clock_.localTime()); }

}  // namespace vostra
