#pragma once
// The real terminal: paints the console's cells (with the terminal's own sequences in
// a UTF-8 locale, through curses otherwise) and reads the keys itself, raw bytes from
// standard input turned into key texts by a KeyDecoder.
// The terminal must be at least 80 x 25; a smaller one shows only a notice with the
// needed and the actual size until it is resized. A larger one shows the cells at
// its top left. The terminal is put back on every way out: the destructor on a
// normal exit or a termination signal, a crash handler on a crash signal.
//
// The caller sets the locale (setlocale(LC_ALL, "")) and installs the termination
// signals before constructing it.

#include <chrono>
#include <optional>
#include <string>

#include "platform/screen/CursesPainter.h"
#include "platform/screen/CursesSession.h"
#include "platform/screen/KeyDecoder.h"
#include "platform/screen/ResizeSignal.h"
#include "platform/screen/SequencePainter.h"
#include "platform/screen/Terminal.h"
#include "platform/screen/TerminalRestore.h"

namespace vostra {

class CursesTerminal final : public Terminal {
 public:
  // Throws std::runtime_error when standard input or output is not a terminal, or
  // the terminal type is unknown.
  CursesTerminal();
  ~CursesTerminal() override;
  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  void present(const Screen& screen) override;
  std::optional<KeyText> readKey() override;
  void wait(const WaitRequest& request) override;
  void beep() override;

 private:
  using Instant = std::chrono::steady_clock::time_point;

  void draw();
  void paintCells(const Screen& screen);
  void showSizeNotice();
  void setCursor(bool visible, bool block);
  void followResize();
  void readInput();
  void hangUp();
  std::chrono::milliseconds escapeTimeLeft() const;

  SavedTerminalMode savedMode_;
  CursesSession session_;
  CrashRestore crashRestore_;
  ResizeSignal resize_;
  CursesPainter painter_;
  std::optional<SequencePainter> sequencePainter_;  // empty: curses paints
  KeyDecoder decoder_;
  std::chrono::milliseconds escapeDelay_;  // the wait for the rest of an escape sequence
  std::string blockCursorOn_;   // empty when the terminal cannot change the shape
  std::string blockCursorOff_;

  std::optional<Screen> latest_;  // the screen last presented
  std::optional<Screen> shown_;   // what the terminal shows of it; empty: repaint all
  bool noticeShown_ = false;
  std::optional<bool> cursorVisible_;  // empty until first set
  bool blockShape_ = false;            // the cursor was made a block
  Instant lastInput_{};
  bool hungUp_ = false;
  // The last wait looked at standard input and found nothing there: the look that
  // readKey would make right after it can be skipped. A key typed in between ends the
  // next wait at once.
  bool inputSeenQuiet_ = false;
};

}  // namespace vostra
