#pragma once
// A descriptor that a wait keeps emptying: the program's terminal, a printer line, the
// simulator. One wait drains them all, so that no side blocks on a full buffer while a
// test watches another.

#include <chrono>
#include <functional>
#include <initializer_list>
#include <vector>

namespace vostra::e2e {

using std::chrono::milliseconds;

// Generous: the dev build runs under AddressSanitizer, tests run in parallel, and a
// passing wait ends as soon as its condition holds.
inline constexpr milliseconds kDefaultTimeout{10000};

class Drainable {
 public:
  virtual ~Drainable() = default;
  // The descriptor to poll for input; -1 when there is none (any more).
  virtual int pollDescriptor() const = 0;
  // Reads everything that is waiting, without blocking.
  virtual void drain() = 0;
};

// Drains `sources` until `done` holds or `timeout` has passed; true when `done` held.
// `done` is checked first, and again after every batch of input.
bool drainUntil(const std::vector<Drainable*>& sources, const std::function<bool()>& done,
                milliseconds timeout = kDefaultTimeout);

// Drains `sources` for `duration` (to let output settle, never as an assertion).
void drainFor(const std::vector<Drainable*>& sources, milliseconds duration);

}  // namespace vostra::e2e
