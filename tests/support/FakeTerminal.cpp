#include "support/FakeTerminal.h"

#include <poll.h>

#include <stdexcept>
#include <vector>

namespace vostra {
namespace {
// A program waiting this often with no key scripted is waiting for a key the test
// never gives: fail the test instead of hanging it.
constexpr long kMaxIdleWaits = 200'000;
// How far the clock moves in a wait without a time limit, where a real one would sleep
// until the next key.
constexpr double kUnlimitedWaitStep = 0.1;
}  // namespace

void FakeTerminal::type(std::initializer_list<KeyText> keys) {
  for (const auto& key : keys) keys_.push_back(key);
}

void FakeTerminal::typeText(std::string_view text) {
  for (char c : text) keys_.push_back(KeyText(1, c));
}

std::optional<KeyText> FakeTerminal::readKey() {
  if (keys_.empty()) return std::nullopt;
  KeyText key = keys_.front();
  keys_.pop_front();
  return key;
}

void FakeTerminal::wait(const WaitRequest& request) {
  if (onWait) onWait();
  if (onWaitFor) onWaitFor(request);
  if (request.keyboard && !keys_.empty()) return;
  if (++idleWaits_ > kMaxIdleWaits)
    throw std::runtime_error("FakeTerminal: the program waits for input that never comes");
  if (!request.descriptors.empty()) {
    // Descriptors are real (a pty in a test): give them a moment before time moves on.
    std::vector<pollfd> fds;
    for (int fd : request.descriptors) fds.push_back({fd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), 5) > 0) return;
  }
  if (clock_)
    clock_->advance(request.timeout == kNoTimeout ? kUnlimitedWaitStep
                                                   : static_cast<double>(request.timeout.count()) / 1000.0);
}

}  // namespace vostra
