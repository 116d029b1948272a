// The serial open text parser against a second, independent reading of the grammar:
// "COM1:" or "COM2:" with the speed, then parity, data bits and stop bits, then any of
// the modem-line options CS, DS and CD with no time or a time of 0. Numbers are 1 to 5
// decimal digits. Every text is either accepted with exactly the settings it names or
// refused with condition 64, never anything else.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "platform/base/ErrorCondition.h"
#include "platform/line/SerialOpenText.h"

namespace {

using vostra::SerialSettings;
namespace fz = vostra::fuzz;

// The regular expression matcher recurses once per character: longer texts are only
// checked for the condition they raise.
constexpr std::size_t kLongestCompared = 256;

const std::regex& grammar() {
  static const std::regex pattern(
      "(COM[12]:)([0-9]{1,5}),([NOE]),([0-9]{1,5}),([0-9]{1,5})"
      "(,(CS|DS|CD)(0{1,5})?)*",
      std::regex::ECMAScript | std::regex::optimize);
  return pattern;
}

bool allowedSpeed(int speed) {
  for (int allowed : {300, 1200, 2400, 4800, 9600, 19200})
    if (speed == allowed) return true;
  return false;
}

// The settings the text names, or nothing when the port cannot take it.
std::optional<SerialSettings> expected(const std::string& text) {
  std::smatch match;
  if (!std::regex_match(text, match, grammar())) return std::nullopt;
  SerialSettings settings;
  settings.port = match[1];
  settings.speed = std::stoi(match[2]);
  settings.parity = match[3].str()[0];
  settings.dataBits = std::stoi(match[4]);
  settings.stopBits = std::stoi(match[5]);
  if (!allowedSpeed(settings.speed)) return std::nullopt;
  if (settings.dataBits != 7 && settings.dataBits != 8) return std::nullopt;
  if (settings.stopBits != 1 && settings.stopBits != 2) return std::nullopt;
  if (settings.dataBits == 8 && settings.parity != 'N') return std::nullopt;
  return settings;
}

bool same(const SerialSettings& a, const SerialSettings& b) {
  return a.port == b.port && a.speed == b.speed && a.parity == b.parity &&
         a.dataBits == b.dataBits && a.stopBits == b.stopBits;
}

std::string canonical(const SerialSettings& s) {
  return s.port + std::to_string(s.speed) + "," + s.parity + "," + std::to_string(s.dataBits) +
         "," + std::to_string(s.stopBits);
}

// Parses `text`: the settings, or nothing when it raised 64. Any other outcome fails.
std::optional<SerialSettings> parse(std::string_view text) {
  try {
    return vostra::parseOpenText(text);
  } catch (const vostra::ErrorCondition& condition) {
    fz::check(condition.number() == 64, "a refused open text raises condition 64",
              [&] { return "raised " + std::to_string(condition.number()) + " for " + fz::printable(text); });
  }
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::optional<SerialSettings> actual = parse(text);
  if (size > kLongestCompared) return 0;
  const std::optional<SerialSettings> wanted = expected(text);

  fz::check(actual.has_value() == wanted.has_value(),
            wanted ? "a well-formed open text is accepted" : "a malformed open text is refused",
            [&] { return fz::printable(text); });
  if (!actual) return 0;
  fz::check(same(*actual, *wanted), "the settings are the ones the text names",
            [&] { return fz::printable(text) + " -> " + canonical(*actual); });

  // The text that names the same settings plainly (as PortSpec does, with the
  // handshake options) reads back to them.
  const std::string plain = canonical(*actual) + ",CS,DS,CD";
  const std::optional<SerialSettings> again = parse(plain);
  fz::check(again && same(*again, *actual), "the plain form reads back to the same settings",
            [&] { return plain; });
  return 0;
}
