/*
 * Cuts a serial open text at its commas and checks the fields in turn: port and speed, parity,
 * data bits, stop bits, then modem options. The first bad one throws badFileName, so a caller gets
 * complete settings or none. The helpers mark an unusable field with -1 or a zero character, which
 * no check accepts.
 */
#include "platform/line/SerialOpenText.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/base/ErrorCondition.h"

namespace vostra {
namespace {

constexpr std::array kSpeeds = {300, 1200, 2400, 4800, 9600, 19200};
constexpr std::array<std::string_view, 3> kModemOptions = {"CS", "DS", "CD"};

// The views point into the caller's text. Empty fields are kept, so a trailing comma after the
// stop bits gives a fifth, empty field, which is refused as a modem option.
std::vector<std::string_view> splitFields(std::string_view text) {
  std::vector<std::string_view> fields;
  for (;;) {
    std::size_t comma = text.find(',');
    fields.push_back(text.substr(0, comma));
    if (comma == std::string_view::npos) return fields;
    text.remove_prefix(comma + 1);
  }
}

bool allDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A decimal number of 1 to 5 digits, or -1.
int number(std::string_view text) {
  if (text.empty() || text.size() > 5 || !allDigits(text)) return -1;
  int value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  return value;
}

// One letter of the field, or 0 when the field is not exactly one character.
char letter(std::string_view field) { return field.size() == 1 ? field[0] : '\0'; }

// "CS", "DS" or "CD", alone or followed by a time of 0.
bool isModemOption(std::string_view field) {
  for (std::string_view name : kModemOptions) {
    if (field.substr(0, 2) != name) continue;
    std::string_view time = field.substr(2);
    // An empty time needs its own test because number gives -1 for it. "CS0" passes; "CS5" fails,
    // and so does "CS000000", whose six zeros are too long for number.
    return time.empty() || (allDigits(time) && number(time) == 0);
  }
  return false;
}

[[noreturn]] void badText() { throw ErrorCondition(Condition::badFileName); }

}  // namespace

SerialSettings parseOpenText(std::string_view text) {
  std::vector<std::string_view> fields = splitFields(text);
  if (fields.size() < 4) badText();

  SerialSettings settings;
  std::string_view first = fields[0];
  settings.port = std::string(first.substr(0, 5));
  if (settings.port != "COM1:" && settings.port != "COM2:") badText();

  // The port check has to come first: substr(5) throws out_of_range on a field shorter than five
  // characters.
  settings.speed = number(first.substr(5));
  if (std::find(kSpeeds.begin(), kSpeeds.end(), settings.speed) == kSpeeds.end()) badText();

  settings.parity = letter(fields[1]);
  if (settings.parity != 'N' && settings.parity != 'O' && settings.parity != 'E') badText();

  settings.dataBits = number(fields[2]);
  if (settings.dataBits != 7 && settings.dataBits != 8) badText();
  if (settings.dataBits == 8 && settings.parity != 'N') badText();

  settings.stopBits = number(fields[3]);
  if (settings.stopBits != 1 && settings.stopBits != 2) badText();

  for (std::size_t i = 4; i < fields.size(); ++i)
    if (!isModemOption(fields[i])) badText();
  return settings;
}

}  // namespace vostra
