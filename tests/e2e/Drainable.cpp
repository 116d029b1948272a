#include "Drainable.h"

#include <poll.h>

#include <algorithm>

namespace vostra::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Waits up to `wait` for input on any source, then drains every source.
void drainOnce(const std::vector<Drainable*>& sources, milliseconds wait) {
  std::vector<pollfd> fds;
  for (Drainable* source : sources)
    if (source->pollDescriptor() >= 0) fds.push_back(pollfd{source->pollDescriptor(), POLLIN, 0});
  ::poll(fds.data(), fds.size(), static_cast<int>(std::max<long>(0, wait.count())));
  for (Drainable* source : sources) source->drain();
}

}  // namespace

bool drainUntil(const std::vector<Drainable*>& sources, const std::function<bool()>& done, milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (Drainable* source : sources) source->drain();
  while (!done()) {
    auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    // Short slices: a source that ends (a process exiting) reports nothing to poll.
    drainOnce(sources, std::min(left, milliseconds(20)));
  }
  return true;
}

void drainFor(const std::vector<Drainable*>& sources, milliseconds duration) {
  drainUntil(sources, [] { return false; }, duration);
}

}  // namespace vostra::e2e
