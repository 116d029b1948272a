#pragma once
// How long a lone ESC waits for the rest of an escape sequence before it counts as Esc.
// Over ssh on a slow or busy link the bytes of one key can arrive apart; the operator
// lengthens the wait with ESCDELAY (milliseconds, as for other curses programs).

#include <chrono>
#include <optional>
#include <string_view>

namespace vostra {

inline constexpr std::chrono::milliseconds kDefaultEscapeDelay{30};
inline constexpr std::chrono::milliseconds kLongestEscapeDelay{10'000};

// The milliseconds that `text` states: a plain decimal number of 0 to 10,000, and
// nothing else; any other text states no delay.
std::optional<std::chrono::milliseconds> parseEscapeDelay(std::string_view text);

// The delay that ESCDELAY sets, or the default when it is unset or states no delay.
std::chrono::milliseconds escapeDelayFromEnvironment();

}  // namespace vostra
