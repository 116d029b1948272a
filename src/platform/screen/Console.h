#pragma once
// The screen, keyboard and clock of the program: an in-memory model of 80 x 25 cells
// with a cursor, a colour pair and a text viewport, painted by a Terminal when the
// program is about to wait (and at least every 20 ms while it is busy). The program
// makes one where it is put together and hands it to every screen; a test makes its
// own on a FakeTerminal and a FakeClock.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/base/Clock.h"
#include "platform/screen/Screen.h"
#include "platform/screen/Terminal.h"

namespace vostra {

class Console {
 public:
  // Paints through `terminal` and reads keys from it; times on `clock`. Both must
  // outlive the console.
  Console(Terminal& terminal, Clock& clock) : terminal_(terminal), clock_(clock) {}
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  Clock& clock() { return clock_; }

  void setViewport(int top, int bottom);
  void resetViewport();
  void clearViewport();
  void clearScreen();
  void moveCursor(std::optional<int> row, std::optional<int> column);
  void setCursorVisible(bool visible, std::optional<int> startLine = {},
                        std::optional<int> stopLine = {});
  void setColors(int foreground, int background);
  void write(std::string_view text);
  void writeLine(std::string_view text = {});
  int cursorRow() const;
  int cursorColumn() const;
  // Sets one cell and nothing else: the cursor, the viewport and the colours stay as they
  // are. For an indicator that stands beside the flow of text and puts back the cells it
  // covered when it goes.
  void putCell(int row, int column, Cell cell);
  KeyText readKeyNoWait();
  // Keys read but not meant for the reader: readKeyNoWait returns them again, before
  // anything typed since, in the order given.
  void putBack(std::span<const KeyText> keys);
  // The next key, waiting for it in idle; `eachPass` runs after every look that found
  // none, before the program sleeps again.
  KeyText waitKey(const std::function<void()>& eachPass = {});
  // Sleeps out `seconds` on the monotonic clock, painting as usual; keys typed meanwhile
  // do not end it but are taken and decoded as they come, and wait in order.
  void pause(double seconds);
  float secondsSinceMidnight();
  std::string timeOfDay();

  // Paints the model if it changed (at most every 20 ms; a change not yet painted
  // shortens the wait so it is shown in time), then sleeps until a key (when
  // `keyboard`), one of `descriptors`, a termination signal or the timeout. Polling
  // loops call it when a pass found nothing, so that an idle program uses no CPU.
  // Without a timeout nothing but those events wakes it: an idle program sleeps.
  void idle(std::chrono::milliseconds timeout = kNoTimeout, std::span<const int> descriptors = {},
            bool keyboard = true);
  // A sleep of `timeout` for a loop that comes back then and changes the model again:
  // like idle, but a change that is not due to be painted yet (the last paint was under
  // 20 ms ago) waits for the loop's next sleep instead of cutting this one short. The
  // loop's wake-ups are then its own and each paint follows a look; a change shows at
  // the latest `timeout` + 20 ms after it was made. A key ends the sleep, and once a key
  // has been read since the last paint, what it changed is painted as soon as it is due:
  // the sleep is cut short to then, so that the operator sees a key's effect within the
  // paint interval, not after the loop's pause.
  void pauseForNextPass(std::chrono::milliseconds timeout);
  // How many waits of idle have ended: a reader that looked at a device during the
  // current count knows that nothing has slept since.
  std::uint64_t wakeups() const { return wakeups_; }
  // How many times the process was continued after a stop (the terminal counts them).
  std::uint64_t continues() const { return terminal_.continues(); }
  // Paints a pending change when it is due (20 ms after the last paint) and returns
  // `timeout`, shortened so that a change not yet painted is painted in time by the
  // next call. For waits that cannot go through idle (a write waiting for room): the
  // terminal takes what the keyboard sent meanwhile, so that keys are decoded as they
  // come while such a wait lasts.
  std::chrono::milliseconds refresh(std::chrono::milliseconds timeout);
  // Paints the model now; the terminal first takes what the keyboard sent meanwhile, so
  // that a busy program still decodes each key near the time it came.
  void present();
  // Paints the model now if it changed since the last paint.
  void presentIfChanged() {
    if (dirty_) present();
  }
  const Screen& screen() const { return screen_; }
  int viewportTop() const { return top_; }
  int viewportBottom() const { return bottom_; }
  std::uint8_t attribute() const { return attr_; }

 private:
  void lineEnd();
  void scrollViewport();
  void putGlyph(std::uint8_t ch);
  void control(std::uint8_t ch);
  void blankRow(int row);
  bool inViewport(int row) const { return row >= top_ && row <= bottom_; }
  void changed();
  // Paints a change once 20 ms have passed since the last paint; whether it painted.
  bool presentIfDue();
  // refresh without the look at the keyboard, for waits that watch it anyway.
  std::chrono::milliseconds paintWhenDue(std::chrono::milliseconds timeout);
  void sleep(const WaitRequest& request);  // the terminal's wait, counted, then a termination check

  Terminal& terminal_;
  Clock& clock_;
  Screen screen_;
  int row_ = 1;
  int column_ = 1;  // 81 while a wrap is pending
  int top_ = 1;
  int bottom_ = 24;
  std::uint8_t attr_ = 0x07;
  bool dirty_ = true;
  static constexpr double kNeverPresented = -1.0e9;
  double lastPresent_ = kNeverPresented;
  std::uint64_t wakeups_ = 0;
  bool keyTaken_ = false;  // a key was read since the last paint
  std::deque<KeyText> putBack_;
};

}  // namespace vostra
