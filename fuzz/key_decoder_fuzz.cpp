// The key decoder fed a script of byte chunks and escape-delay timeouts. Checked:
// every key text is an ordinary key (one character, never NUL) or NUL and a scan code
// of the PC keyboard; no byte makes more than one key; how the bytes between two
// timeouts are split into reads changes nothing; a timeout always ends what is pending,
// after which a cursor key, a letter and a typed character decode as themselves.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "platform/screen/Cp437.h"
#include "platform/screen/KeyDecoder.h"

namespace {

using vostra::KeyDecoder;
using vostra::KeyText;
using Keys = std::vector<KeyText>;
namespace fz = vostra::fuzz;

constexpr std::size_t kLongestScript = 256;
constexpr std::size_t kLongestChunk = 64;

struct Step {
  bool timeout = false;
  std::string bytes;
};

// The scan codes a terminal key can stand for: Ctrl+@, Shift+Tab, Alt with a letter or a
// digit row key, F1 to F12, and the cursor and editing block.
const std::set<int>& scanCodes() {
  static const std::set<int> codes = [] {
    std::set<int> all = {3, 15, 71, 72, 73, 75, 77, 79, 80, 81, 82, 83, 133, 134};
    auto range = [&all](int first, int last) {
      for (int code = first; code <= last; ++code) all.insert(code);
    };
    range(16, 25);    // Q to P
    range(30, 38);    // A to L
    range(44, 50);    // Z to M
    range(59, 68);    // F1 to F10
    range(120, 131);  // Alt+1 to Alt+=
    return all;
  }();
  return codes;
}

std::string show(const Keys& keys) {
  std::string text;
  for (const KeyText& key : keys) text += "[" + fz::printable(key) + "]";
  return text;
}

void checkKeyText(const KeyText& key) {
  if (key.size() == 1) {
    fz::check(key[0] != '\0', "an ordinary key is never NUL");
    fz::check(key[0] != '\x7f', "DEL arrives as Backspace (8)");
    return;
  }
  fz::check(key.size() == 2 && key[0] == '\0', "a key text is one character or NUL and a code",
            [&] { return fz::printable(key); });
  fz::check(scanCodes().contains(static_cast<std::uint8_t>(key[1])),
            "an extended key has a PC scan code", [&] { return fz::printable(key); });
}

Keys takeAll(KeyDecoder& decoder) {
  Keys keys;
  while (decoder.hasKey()) {
    auto key = decoder.next();
    fz::check(key.has_value(), "hasKey means next gives a key");
    checkKeyText(*key);
    keys.push_back(*key);
  }
  fz::check(!decoder.next(), "no key after hasKey said none");
  return keys;
}

void append(Keys& to, const Keys& more) { to.insert(to.end(), more.begin(), more.end()); }

// Runs the script as it came, reading keys after every step.
Keys runStepwise(KeyDecoder& decoder, const std::vector<Step>& script) {
  Keys keys;
  for (const Step& step : script) {
    if (step.timeout) {
      decoder.timeout();
      fz::check(!decoder.pending(), "nothing is pending after a timeout");
    } else {
      decoder.feed(step.bytes);
    }
    append(keys, takeAll(decoder));
  }
  return keys;
}

// Runs it again with the bytes between two timeouts fed in one piece, reading at the end.
Keys runJoined(KeyDecoder::Encoding encoding, const std::vector<Step>& script) {
  KeyDecoder decoder(encoding);
  std::string pending;
  for (const Step& step : script) {
    if (!step.timeout) {
      pending += step.bytes;
      continue;
    }
    decoder.feed(pending);
    pending.clear();
    decoder.timeout();
  }
  decoder.feed(pending);
  return takeAll(decoder);
}

std::string utf8(char32_t c) {
  std::string bytes;
  if (c < 0x80) {
    bytes += static_cast<char>(c);
  } else if (c < 0x800) {
    bytes += static_cast<char>(0xC0 | (c >> 6));
    bytes += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    bytes += static_cast<char>(0xE0 | (c >> 12));
    bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    bytes += static_cast<char>(0xF0 | (c >> 18));
    bytes += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes += static_cast<char>(0x80 | (c & 0x3F));
  }
  return bytes;
}

Keys decodeAfterTimeout(KeyDecoder& decoder, const std::string& bytes) {
  decoder.feed(bytes);
  return takeAll(decoder);
}

// Whatever came before, a timeout puts the decoder back where a fresh one starts.
void checkResynchronises(KeyDecoder& decoder, KeyDecoder::Encoding encoding, std::uint8_t code) {
  decoder.timeout();
  takeAll(decoder);
  const Keys up = decodeAfterTimeout(decoder, "\x1b[A");
  fz::check(up == Keys{KeyText{'\0', 72}}, "ESC [ A after a timeout is Up",
            [&] { return show(up); });
  const Keys letter = decodeAfterTimeout(decoder, "q");
  fz::check(letter == Keys{"q"}, "a letter after a key is itself", [&] { return show(letter); });

  // A code page 437 character from 128 up, typed in the terminal's encoding.
  const std::uint8_t high = static_cast<std::uint8_t>(code | 0x80);
  const char32_t character = vostra::cp437::toUnicode(high);
  if (encoding == KeyDecoder::Encoding::utf8) {
    const Keys typed = decodeAfterTimeout(decoder, utf8(character));
    fz::check(typed == Keys{KeyText(1, static_cast<char>(high))},
              "a typed character is its code page 437 code",
              [&] { return std::to_string(high) + " typed gave " + show(typed); });
  } else if (character >= 0x80 && character < 0x100) {
    const Keys typed = decodeAfterTimeout(decoder, std::string(1, static_cast<char>(character)));
    fz::check(typed == Keys{KeyText(1, static_cast<char>(high))},
              "a Latin-1 byte is its code page 437 code",
              [&] { return std::to_string(high) + " typed gave " + show(typed); });
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const auto encoding = input.ConsumeBool() ? KeyDecoder::Encoding::latin1 : KeyDecoder::Encoding::utf8;
  const auto code = input.ConsumeIntegral<std::uint8_t>();
  std::vector<Step> script;
  std::size_t bytesFed = 0;
  while (input.remaining_bytes() > 0 && script.size() < kLongestScript) {
    if (input.ConsumeIntegralInRange(0, 7) == 0) {
      script.push_back({true, {}});
    } else {
      script.push_back({false, input.ConsumeRandomLengthString(kLongestChunk)});
      bytesFed += script.back().bytes.size();
    }
  }

  KeyDecoder decoder(encoding);
  const Keys stepwise = runStepwise(decoder, script);
  fz::check(stepwise.size() <= bytesFed, "no byte makes more than one key",
            [&] { return std::to_string(bytesFed) + " bytes gave " + show(stepwise); });
  const Keys joined = runJoined(encoding, script);
  fz::check(stepwise == joined, "splitting the bytes into other reads gives the same keys",
            [&] { return show(stepwise) + " vs " + show(joined); });
  checkResynchronises(decoder, encoding, code);
  return 0;
}
