#pragma once
// The real terminal on standard input and output, driven by the program itself from
// the terminal type's terminfo entry: its own raw line mode, the alternate screen, the
// cells painted by a SequencePainter, the cursor's visibility and shape, the bell, and
// the keys read as raw bytes and turned into key texts by a KeyDecoder. Standard input is
// read whenever the program waits, whether or not the wait is for a key, and when it
// paints or otherwise asks (takeInput), so that each byte is decoded with the time it
// came: an Esc typed during a pause stays Esc, however late the program reads it.
// The terminal must be at least 80 x 25 (its own size, asked of the terminal, never
// LINES or COLUMNS); a smaller one shows only a notice with the needed and the actual
// size until it is resized. A larger one shows the cells at its top left. A stop
// request gives the terminal back until the continue (TerminalSignals). The terminal is
// put back on every way out: the destructor on a normal exit or a termination signal,
// a crash handler on a crash signal.
//
// Glyphs and keys follow the locale's character set (utf8Locale). The caller installs
// the termination signals before constructing it.

#include <chrono>
#include <optional>
#include <string>

#include "platform/screen/KeyDecoder.h"
#include "platform/screen/ScreenTakeover.h"
#include "platform/screen/SequencePainter.h"
#include "platform/screen/Terminal.h"
#include "platform/screen/TerminalRestore.h"
#include "platform/screen/TerminalSignals.h"
#include "platform/screen/TerminfoEntry.h"

namespace vostra {

class TtyTerminal final : public Terminal {
 public:
  // Throws std::runtime_error when standard input or output is not a terminal, or
  // the terminal type is unknown.
  TtyTerminal();
  // Glyphs drawn and keys read as UTF-8 when `unicode`, else in the narrow set.
  explicit TtyTerminal(bool unicode);
  ~TtyTerminal() override = default;
  TtyTerminal(const TtyTerminal&) = delete;
  TtyTerminal& operator=(const TtyTerminal&) = delete;

  void present(const Screen& screen) override;
  std::optional<KeyText> readKey() override;
  void wait(const WaitRequest& request) override;
  void takeInput() override;
  void beep() override;
  std::uint64_t continues() const override { return signals_.continues(); }

 private:
  using Instant = std::chrono::steady_clock::time_point;

  void draw();
  void showSizeNotice();
  // Appends to `out` what shows or hides the cursor and gives it its shape, where it changes.
  void setCursor(bool visible, bool block, std::string& out);
  bool followSignals();
  void followChange();
  // Reads what standard input holds now, never waiting, as bytes that came at `arrival`.
  void readInput(Instant arrival);
  // One poll of the wait: true when something other than standard input ended it.
  bool pollOnce(const WaitRequest& request, std::chrono::milliseconds timeout);
  void hangUp();

  TerminfoEntry entry_;
  SavedTerminalMode savedMode_;
  CrashRestore crashRestore_;
  ScreenTakeover takeover_;
  TerminalSignals signals_;
  SequencePainter painter_;
  KeyDecoder decoder_;  // with the wait for the rest of an escape sequence
  std::string cursorHidden_;
  std::string cursorShown_;
  std::string blockCursorOn_;   // empty when the terminal cannot change the shape
  std::string blockCursorOff_;

  int rows_ = 0;  // the terminal's size
  int columns_ = 0;
  std::optional<Screen> latest_;  // the screen last presented
  bool noticeShown_ = false;
  std::optional<bool> cursorVisible_;  // empty: unknown
  std::optional<bool> blockShape_;     // the cursor was made a block; empty: unknown
  // The last moment standard input was seen empty. Bytes found by a look that did not
  // wait for them came no earlier, and are taken to have come then, so that the pieces
  // of one sequence read apart still make one key. A look right after it can be
  // skipped: a key typed in between ends the next wait at once.
  Instant quietAt_{};
  bool hungUp_ = false;
};

}  // namespace vostra
