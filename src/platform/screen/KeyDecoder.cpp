#include "platform/screen/KeyDecoder.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/base/ControlCharacters.h"
#include "platform/screen/Cp437.h"

namespace vostra {
namespace {

constexpr std::size_t kLongestParameters = 16;

// PC scan codes of the extended keys that terminals send as sequences.
enum Scan : int {
  kUp = 72, kDown = 80, kLeft = 75, kRight = 77, kHome = 71, kEnd = 79,
  kPageUp = 73, kPageDown = 81, kInsert = 82, kDelete = 83,
  kF1 = 59, kF5 = 63, kF6 = 64, kF10 = 68, kF11 = 133, kF12 = 134,
  kShiftTab = 15, kCtrlAt = 3,
};

KeyText extended(int scanCode) { return KeyText{'\0', static_cast<char>(scanCode)}; }

// Alt with a letter or digit: the scan code of the key's place on a PC keyboard.
std::optional<int> altScanCode(std::uint8_t byte) {
  constexpr std::string_view rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  constexpr int rowStarts[] = {16, 30, 44};
  if (byte >= '1' && byte <= '9') return 120 + (byte - '1');
  if (byte == '0') return 129;
  if (byte == '-') return 130;
  if (byte == '=') return 131;
  if (!std::isalpha(byte)) return std::nullopt;
  char upper = static_cast<char>(std::toupper(byte));
  for (int row = 0; row < 3; ++row)
    if (auto at = rows[row].find(upper); at != std::string_view::npos)
      return rowStarts[row] + static_cast<int>(at);
  return std::nullopt;
}

// Letter finals shared by CSI and SS3 forms (xterm normal and application modes).
std::optional<int> letterKey(std::uint8_t final) {
  switch (final) {
    case 'A': return kUp;
    case 'B': return kDown;
    case 'C': return kRight;
    case 'D': return kLeft;
    case 'H': return kHome;
    case 'F': return kEnd;
    case 'P': return kF1;
    case 'Q': return kF1 + 1;
    case 'R': return kF1 + 2;
    case 'S': return kF1 + 3;
    default: return std::nullopt;
  }
}

// The vt220 style "CSI n ~" keys (xterm, linux console, rxvt).
std::optional<int> tildeKey(int number) {
  switch (number) {
    case 1: case 7: return kHome;  // 7 and 8: rxvt
    case 4: case 8: return kEnd;
    case 2: return kInsert;
    case 3: return kDelete;
    case 5: return kPageUp;
    case 6: return kPageDown;
    case 23: return kF11;
    case 24: return kF12;
    default:
      if (number >= 11 && number <= 15) return kF1 + (number - 11);
      if (number >= 17 && number <= 21) return kF6 + (number - 17);
      return std::nullopt;
  }
}

// The numbers of a parameter text such as "1;5"; empty fields are 0. Private forms
// ("<", "?", ...) belong to reports, never to keys.
std::optional<std::vector<int>> numbers(std::string_view parameters) {
  std::vector<int> result{0};
  for (char c : parameters) {
    if (c == ';') {
      result.push_back(0);
    } else if (c >= '0' && c <= '9') {
      result.back() = std::min(result.back() * 10 + (c - '0'), 9999);  // no key is larger
    } else {
      return std::nullopt;
    }
  }
  if (parameters.empty()) result.clear();
  return result;
}

// A key only when unmodified: a modifier parameter other than 1 (none) makes it a key
// the console has no text for.
std::optional<KeyText> csiKey(std::string_view parameters, std::uint8_t final) {
  auto values = numbers(parameters);
  if (!values || values->size() > 2) return std::nullopt;
  if (values->size() == 2 && (*values)[1] != 1) return std::nullopt;
  if (final == '~') {
    if (values->empty()) return std::nullopt;
    if (auto scan = tildeKey(values->front())) return extended(*scan);
    return std::nullopt;
  }
  if (!values->empty() && values->front() != 1) return std::nullopt;
  if (final == 'Z' && values->empty()) return extended(kShiftTab);
  if (auto scan = letterKey(final)) return extended(*scan);
  return std::nullopt;
}

// SS3 finals: xterm application cursor keys, F1 to F4, and the application keypad,
// which stands for the keys printed on it.
std::optional<KeyText> ss3Key(std::uint8_t final) {
  if (auto scan = letterKey(final)) return extended(*scan);
  if (final >= 'p' && final <= 'y') return KeyText(1, static_cast<char>('0' + (final - 'p')));
  switch (final) {
    case 'M': return KeyText(1, '\r');
    case 'I': return KeyText(1, '\t');
    case 'X': return KeyText(1, '=');
    case 'j': return KeyText(1, '*');
    case 'k': return KeyText(1, '+');
    case 'l': return KeyText(1, ',');
    case 'm': return KeyText(1, '-');
    case 'n': return KeyText(1, '.');
    case 'o': return KeyText(1, '/');
    default: return std::nullopt;
  }
}

bool isFinal(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }
bool isParameter(std::uint8_t byte) { return byte >= 0x30 && byte <= 0x3F; }
bool isIntermediate(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x2F; }

}  // namespace

void KeyDecoder::feed(std::string_view bytes) {
  for (char c : bytes) step(static_cast<std::uint8_t>(c));
}

void KeyDecoder::feed(std::string_view bytes, Instant arrival) {
  if (bytes.empty()) return;
  expire(arrival);
  lastArrival_ = arrival;
  feed(bytes);
}

void KeyDecoder::expire(Instant now) {
  if (pending() && timeLeft(now) <= std::chrono::milliseconds::zero()) timeout();
}

std::chrono::milliseconds KeyDecoder::timeLeft(Instant now) const {
  return std::chrono::ceil<std::chrono::milliseconds>(escapeDelay_ - (now - lastArrival_));
}

std::optional<KeyText> KeyDecoder::next() {
  if (keys_.empty()) return std::nullopt;
  KeyText key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

void KeyDecoder::timeout() {
  switch (state_) {
    case State::escape:
      emit(KeyText(1, '\x1b'));
      break;
    case State::doubleEscape:
      emit(KeyText(1, '\x1b'));
      emit(KeyText(1, '\x1b'));
      break;
    case State::csi:
    case State::ss3:
      if (bareIntroducer()) introducerAlone();
      break;
    default:
      break;
  }
  state_ = State::ground;
}

// ESC [ or ESC O with nothing after it were Alt+[ (no key text) and Alt+O; with an
// extra ESC before them, Esc came first.
void KeyDecoder::introducerAlone() {
  if (escapePrefixed_) emit(KeyText(1, '\x1b'));
  if (state_ == State::ss3) emitExtended(*altScanCode('O'));
}

void KeyDecoder::step(std::uint8_t byte) {
  switch (state_) {
    case State::ground: return ground(byte);
    case State::escape: return escape(byte);
    case State::doubleEscape: return doubleEscape(byte);
    case State::csi: return csi(byte);
    case State::linuxFunction: return linuxFunction(byte);
    case State::ss3: return ss3(byte);
    case State::utf8: return utf8(byte);
    case State::mouse: return mouse();
  }
}

void KeyDecoder::emitExtended(int scanCode) { emit(extended(scanCode)); }

void KeyDecoder::ground(std::uint8_t byte) {
  if (byte == kEsc) {
    state_ = State::escape;
  } else if (byte == 0) {
    emitExtended(kCtrlAt);  // Ctrl+@ (Ctrl+Space) is NUL 3 on a PC
  } else if (byte == 8 || byte == 127) {
    emit(KeyText(1, '\b'));  // terminals send either for Backspace
  } else if (byte < 0x80) {
    emit(KeyText(1, static_cast<char>(byte)));
  } else if (encoding_ == Encoding::utf8) {
    beginCharacter(byte, false);
  } else {
    character(byte);
  }
}

void KeyDecoder::escape(std::uint8_t byte) {
  state_ = State::ground;
  if (byte == '[') {
    beginSequence(State::csi, false);
  } else if (byte == 'O') {
    beginSequence(State::ss3, false);
  } else if (byte == kEsc) {
    state_ = State::doubleEscape;
  } else if (auto scan = altScanCode(byte)) {
    emitExtended(*scan);
  } else if (byte >= 0x80 && encoding_ == Encoding::utf8) {
    beginCharacter(byte, true);
  }
  // Alt with any other key (Backspace, Enter, punctuation) has no key text.
}

// ESC ESC: an escape-prefixed sequence (Alt with a cursor key on rxvt) when [ or O
// follows, and otherwise Esc followed by whatever the second ESC begins.
void KeyDecoder::doubleEscape(std::uint8_t byte) {
  if (byte == '[' || byte == 'O') {
    beginSequence(byte == '[' ? State::csi : State::ss3, true);
    return;
  }
  emit(KeyText(1, '\x1b'));
  state_ = State::escape;
  step(byte);
}

void KeyDecoder::beginSequence(State state, bool escapePrefixed) {
  state_ = state;
  parameters_.clear();
  unusable_ = false;
  escapePrefixed_ = escapePrefixed;
}

void KeyDecoder::finishSequence(std::optional<KeyText> key) {
  state_ = State::ground;
  if (key && !unusable_ && !escapePrefixed_) emit(std::move(*key));
}

// A byte that cannot continue the sequence: the sequence is dropped and the byte
// starts afresh, so an interrupted sequence loses only its own bytes.
void KeyDecoder::abandonSequence(std::uint8_t byte) {
  if ((state_ == State::csi || state_ == State::ss3) && bareIntroducer()) introducerAlone();
  state_ = State::ground;
  step(byte);
}

void KeyDecoder::csi(std::uint8_t byte) {
  bool first = bareIntroducer();
  if (first && byte == '[') {
    state_ = State::linuxFunction;
  } else if (isParameter(byte)) {
    if (parameters_.size() < kLongestParameters)
      parameters_.push_back(static_cast<char>(byte));
    else
      unusable_ = true;
  } else if (isIntermediate(byte) && byte != '$') {
    unusable_ = true;  // no key has intermediate bytes
  } else if (isFinal(byte) || byte == '$') {  // rxvt ends Shift+key sequences with $
    if (first && byte == 'M') {  // an X10 mouse report: three more raw bytes
      state_ = State::mouse;
      mouseBytesLeft_ = 3;
      return;
    }
    finishSequence(csiKey(parameters_, byte));
  } else {
    abandonSequence(byte);
  }
}

// The linux console's F1 to F5: ESC [ [ A to ESC [ [ E.
void KeyDecoder::linuxFunction(std::uint8_t byte) {
  if (byte >= 'A' && byte <= 'E')
    finishSequence(extended(kF1 + (byte - 'A')));
  else if (isFinal(byte))
    finishSequence(std::nullopt);
  else
    abandonSequence(byte);
}

void KeyDecoder::ss3(std::uint8_t byte) {
  if (isParameter(byte)) {
    if (parameters_.size() < kLongestParameters) parameters_.push_back(static_cast<char>(byte));
  } else if (isFinal(byte)) {
    finishSequence(parameters_.empty() ? ss3Key(byte) : std::nullopt);  // digits: modified
  } else {
    abandonSequence(byte);  // ESC O and a key that no sequence has: Alt+O and that key
  }
}

void KeyDecoder::mouse() {
  if (--mouseBytesLeft_ == 0) state_ = State::ground;
}

void KeyDecoder::beginCharacter(std::uint8_t lead, bool discard) {
  state_ = State::utf8;
  discardCharacter_ = discard;
  if (lead >= 0xC2 && lead <= 0xDF) {
    codePoint_ = lead & 0x1F;
    continuationsLeft_ = 1;
    smallest_ = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    codePoint_ = lead & 0x0F;
    continuationsLeft_ = 2;
    smallest_ = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    codePoint_ = lead & 0x07;
    continuationsLeft_ = 3;
    smallest_ = 0x10000;
  } else {
    state_ = State::ground;  // a stray continuation byte or no lead byte at all
  }
}

void KeyDecoder::utf8(std::uint8_t byte) {
  if ((byte & 0xC0) != 0x80) return abandonSequence(byte);
  codePoint_ = (codePoint_ << 6) | (byte & 0x3F);
  if (--continuationsLeft_ > 0) return;
  state_ = State::ground;
  bool valid = codePoint_ >= smallest_ && codePoint_ <= 0x10FFFF &&
               !(codePoint_ >= 0xD800 && codePoint_ <= 0xDFFF);
  if (valid && !discardCharacter_) character(codePoint_);
}

// A typed character becomes its code page 437 code. Those below 128 are typed as
// bytes; the pictures 1 to 31 and 127 are not typed but mean control keys, so
// only codes from 128 up come from characters.
void KeyDecoder::character(char32_t codePoint) {
  if (auto code = cp437::fromUnicode(codePoint); code && *code >= 128)
    emit(KeyText(1, static_cast<char>(*code)));
}

}  // namespace vostra
