#pragma once
// A terminal backend: paints the console's cells and delivers decoded keys.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/base/PollTimeout.h"
#include "platform/screen/Screen.h"

namespace vostra {

// A key text: one character for an ordinary key, NUL followed by the PC scan code
// for an extended key.
using KeyText = std::string;

struct WaitRequest {
  std::span<const int> descriptors;  // readable, or hung up, ends the wait
  // A key ends the wait. Without it keys typed meanwhile are still taken and decoded as
  // they come, and wait in order for the program.
  bool keyboard = true;
  std::chrono::milliseconds timeout = kNoTimeout;
};

class Terminal {
 public:
  virtual ~Terminal() = default;
  // Shows the screen; only cells that changed since the last call need painting.
  virtual void present(const Screen& screen) = 0;
  // The next decoded key if one is waiting; never waits.
  virtual std::optional<KeyText> readKey() = 0;
  // Sleeps until the request is met, a signal arrives or the timeout passes.
  virtual void wait(const WaitRequest& request) = 0;
  // Takes what the keyboard has sent by now into the keys waiting, without waiting:
  // called while the program is busy, so that each byte is timed near its arrival.
  virtual void takeInput() {}
  virtual void beep() = 0;
  // How many times the process was continued after a stop while this terminal ran.
  virtual std::uint64_t continues() const { return 0; }
};

// Shows nothing and has no keyboard: the terminal of a console that no one looks at
// (a benchmark, a fuzz target).
class NullTerminal final : public Terminal {
 public:
  void present(const Screen&) override {}
  std::optional<KeyText> readKey() override { return std::nullopt; }
  void wait(const WaitRequest& request) override;
  void beep() override {}
};

}  // namespace vostra
