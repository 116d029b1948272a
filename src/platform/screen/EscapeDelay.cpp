/*
 * Reads the escape delay from the environment as strict decimal text and falls back to the default
 * for text it does not accept.
 */
#include "platform/screen/EscapeDelay.h"

#include <charconv>
#include <cstdlib>

namespace vostra {

std::optional<std::chrono::milliseconds> parseEscapeDelay(std::string_view text) {
  // Five digits hold the largest delay and keep the value within int: "00030" gives 30, "000030"
  // is refused.
  if (text.empty() || text.size() > 5) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;  // no sign, space or fraction
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  std::chrono::milliseconds delay{value};
  if (delay > kLongestEscapeDelay) return std::nullopt;
  return delay;
}

std::chrono::milliseconds escapeDelayFromEnvironment() {
  const char* value = std::getenv("ESCDELAY");
  if (value == nullptr) return kDefaultEscapeDelay;
  return parseEscapeDelay(value).value_or(kDefaultEscapeDelay);
}

}  // namespace vostra
