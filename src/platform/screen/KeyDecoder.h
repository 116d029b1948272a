#pragma once
// Turns the bytes a terminal sends for key presses into the console's key texts: one
// character for an ordinary key, NUL and the PC scan code for an extended key.
// Pure: it is fed bytes with the time they arrived and told when the terminal was seen
// quiet, or told outright that no byte followed within the escape delay, and holds the
// keys decoded so far in order. A lone ESC is Esc when the next byte came the escape
// delay or more after it, whenever the keys are asked for. Sequences that stand for no
// key are consumed whole.

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/screen/EscapeDelay.h"
#include "platform/screen/Terminal.h"

namespace vostra {

class KeyDecoder {
 public:
  // How bytes from 128 up are read: as UTF-8, or one byte per character (Latin-1) in a
  // locale without UTF-8. Either way a character becomes its code page 437 code.
  enum class Encoding { utf8, latin1 };

  using Instant = std::chrono::steady_clock::time_point;

  explicit KeyDecoder(Encoding encoding = Encoding::utf8,
                      std::chrono::milliseconds escapeDelay = kDefaultEscapeDelay)
      : encoding_(encoding), escapeDelay_(escapeDelay) {}

  // Bytes that came together with those fed before: no escape delay between them.
  void feed(std::string_view bytes);
  // Bytes that came at `arrival`, all at once: when they came the escape delay or more
  // after the bytes before, those are decided first (timeout) and these start afresh.
  void feed(std::string_view bytes, Instant arrival);
  // Nothing came from the last bytes fed up to `now`: what waits is decided when that
  // is the escape delay or more.
  void expire(Instant now);
  // How long an unfinished start can still wait at `now` for the rest of its sequence
  // (zero or less: expire decides it).
  std::chrono::milliseconds timeLeft(Instant now) const;
  // No byte came within the escape delay: a waiting ESC is Esc (or Alt+O, for ESC O),
  // and an unfinished sequence is dropped.
  void timeout();
  std::optional<KeyText> next();
  bool hasKey() const { return !keys_.empty(); }
  // An unfinished sequence awaits more bytes (or the timeout).
  bool pending() const { return state_ != State::ground; }

 private:
  enum class State { ground, escape, doubleEscape, csi, linuxFunction, ss3, utf8, mouse };

  void step(std::uint8_t byte);
  void ground(std::uint8_t byte);
  void escape(std::uint8_t byte);
  void doubleEscape(std::uint8_t byte);
  void csi(std::uint8_t byte);
  void linuxFunction(std::uint8_t byte);
  void ss3(std::uint8_t byte);
  void utf8(std::uint8_t byte);
  void mouse();

  void beginSequence(State state, bool escapePrefixed);
  void finishSequence(std::optional<KeyText> key);
  void abandonSequence(std::uint8_t byte);
  bool bareIntroducer() const { return parameters_.empty() && !unusable_; }
  void introducerAlone();
  void beginCharacter(std::uint8_t lead, bool discard);
  void character(char32_t codePoint);
  void emit(KeyText key) { keys_.push_back(std::move(key)); }
  void emitExtended(int scanCode);

  Encoding encoding_;
  std::chrono::milliseconds escapeDelay_;
  Instant lastArrival_{};  // when the last bytes fed with a time came
  std::deque<KeyText> keys_;
  State state_ = State::ground;

  // The sequence being read: its parameter bytes, whether it is malformed or too
  // long for any key, and whether an extra ESC came first (Alt with a sequence key).
  std::string parameters_;
  bool unusable_ = false;
  bool escapePrefixed_ = false;
  int mouseBytesLeft_ = 0;

  // The UTF-8 character being read.
  char32_t codePoint_ = 0;
  char32_t smallest_ = 0;  // below this the encoding was too long: not a character
  int continuationsLeft_ = 0;
  bool discardCharacter_ = false;  // Alt with a non-ASCII character: no key
};

}  // namespace vostra
