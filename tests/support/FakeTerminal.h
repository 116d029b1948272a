#pragma once
// A terminal for tests: keys are scripted, the screen is the console's model, and
// waiting advances a FakeClock instead of sleeping.

#include <deque>
#include <functional>
#include <string>

#include "support/FakeClock.h"
#include "platform/screen/Terminal.h"

namespace vostra {

class FakeTerminal final : public Terminal {
 public:
  explicit FakeTerminal(FakeClock* clock = nullptr) : clock_(clock) {}

  // Queues keys: each element is one key text ("a", "\r", "\x1b", extended(72)).
  void type(std::initializer_list<KeyText> keys);
  void type(const KeyText& key) { keys_.push_back(key); }
  // Queues every character of `text` as its own ordinary key.
  void typeText(std::string_view text);
  static KeyText extended(int scanCode) { return KeyText{'\0', static_cast<char>(scanCode)}; }
  bool keysLeft() const { return !keys_.empty(); }

  // Called at each wait, before anything else: lets a test act while the program waits.
  std::function<void()> onWait;
  // Called at each wait after onWait, with what the program waits for: lets a test play
  // what happens during the wait (move the clock to when a byte or key comes, and send it).
  std::function<void(const WaitRequest&)> onWaitFor;

  // Called at each present with the screen as painted: what the operator saw then.
  std::function<void(const Screen&)> onPresent;

  int presents() const { return presents_; }
  int beeps() const { return beeps_; }
  // How often the console gave the terminal a look at its keyboard while busy.
  int inputLooks() const { return inputLooks_; }

  void present(const Screen& screen) override {
    ++presents_;
    if (onPresent) onPresent(screen);
  }
  std::optional<KeyText> readKey() override;
  void wait(const WaitRequest& request) override;
  void takeInput() override { ++inputLooks_; }
  void beep() override { ++beeps_; }

 private:
  FakeClock* clock_;
  std::deque<KeyText> keys_;
  int presents_ = 0;
  int beeps_ = 0;
  int inputLooks_ = 0;
  long idleWaits_ = 0;
};

}  // namespace vostra
