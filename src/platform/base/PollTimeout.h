#pragma once
// Timeouts of the program's waits, as poll takes them.

#include <algorithm>
#include <chrono>

namespace vostra {

// A wait with no time limit: only a key, a descriptor, a signal or a resize ends it.
inline constexpr std::chrono::milliseconds kNoTimeout = std::chrono::milliseconds::max();

// The timeout argument of poll for `timeout`: -1 for kNoTimeout, never negative otherwise.
inline int pollTimeout(std::chrono::milliseconds timeout) {
  if (timeout == kNoTimeout) return -1;
  return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(timeout.count(), 0, 1 << 30));
}

}  // namespace vostra
