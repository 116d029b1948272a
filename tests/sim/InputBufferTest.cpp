// The printer's input buffer under XON/XOFF: bytes taken out at the rate from the moment
// they arrive, XOFF once at the high-water mark, XON at the low-water mark, bytes past
// the buffer's size lost with one "v" for each run of them. Each case is a run of steps
// at given times; every step's result is written as text:
//   "accept 16 lose 4 XOFF v level 16 next 1.125"   bytes arrived
//   "take 5 XON level 4 next 2.25"                   the printer took bytes out
// "next" is when the next byte will be taken out, while the buffer holds any.
#include <gtest/gtest.h>

#include <cstddef>
#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "InputBuffer.h"

namespace vostra::simtest {
namespace {

using sim::FlowSettings;
using sim::InputBuffer;

constexpr std::size_t kTake = 0;  // a step that lets the printer take bytes out

struct Step {
  double time;
  std::size_t arriving;  // bytes that arrive, or kTake
  std::string expect;
};

struct Case {
  const char* what;
  FlowSettings settings;
  std::vector<Step> steps;
};

// 16 bytes, 8 a second (times in eighths of a second are exact), XOFF at 8, XON at 4.
constexpr FlowSettings kSmall{.capacity = 16, .rate = 8.0, .highWater = 8, .lowWater = 4};
constexpr FlowSettings kSmallNeverXon{.capacity = 16, .rate = 8.0, .highWater = 8, .lowWater = 4, .neverXon = true};

// Runs the steps; what arrives is a counted sequence of letters, and what is taken out
// must be the accepted bytes in the order they came.
void expectFlow(const Case& c) {
  SCOPED_TRACE(c.what);
  InputBuffer buffer(c.settings);
  std::size_t sent = 0;
  std::deque<char> accepted;
  for (std::size_t s = 0; s < c.steps.size(); ++s) {
    const Step& step = c.steps[s];
    std::ostringstream result;
    if (step.arriving == kTake) {
      std::string taken = buffer.drain(step.time);
      bool xon = buffer.takeXon();
      result << "take " << taken.size() << (xon ? " XON" : "") << (buffer.takeXon() ? " XON-again" : "");
      std::string expected(accepted.begin(), accepted.begin() + static_cast<std::ptrdiff_t>(
                                                                      std::min(taken.size(), accepted.size())));
      EXPECT_EQ(taken, expected) << "step " << s << ": the bytes taken out";
      accepted.erase(accepted.begin(), accepted.begin() + static_cast<std::ptrdiff_t>(expected.size()));
    } else {
      std::string bytes;
      for (std::size_t i = 0; i < step.arriving; ++i) bytes += static_cast<char>('a' + (sent++ % 26));
      sim::Arrival arrival = buffer.accept(bytes, step.time);
      accepted.insert(accepted.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(arrival.accepted));
      result << "accept " << arrival.accepted;
      if (arrival.lost > 0) result << " lose " << arrival.lost;
      result << (arrival.sendXoff ? " XOFF" : "") << (arrival.sendOverflow ? " v" : "");
    }
    result << " level " << buffer.level();
    if (!buffer.empty()) result << " next " << buffer.nextDrainTime();
    EXPECT_EQ(result.str(), step.expect) << "step " << s << " at " << step.time;
  }
}

TEST(InputBuffer, FlowControlStepByStep) {
  const std::vector<Case> cases = {
      {"taken out at the rate from the moment bytes arrive, not before",
       kSmall,
       {{0.0, kTake, "take 0 level 0"},
        {10.0, 6, "accept 6 level 6 next 10.125"},
        {10.25, kTake, "take 2 level 4 next 10.375"},
        {10.3125, kTake, "take 0 level 4 next 10.375"},
        {10.375, kTake, "take 1 level 3 next 10.5"},
        {10.5, 2, "accept 2 level 5 next 10.5"},
        {11.0, kTake, "take 5 level 0"},
        {20.0, kTake, "take 0 level 0"},
        {20.0, 3, "accept 3 level 3 next 20.125"},
        {21.0, kTake, "take 3 level 0"},
        {21.0, 4, "accept 4 level 4 next 21.125"},
        {21.125, kTake, "take 1 level 3 next 21.25"}}},
      {"XOFF once on reaching the high-water mark, XON on draining to the low-water mark",
       kSmall,
       {{1.0, 7, "accept 7 level 7 next 1.125"},
        {1.0, 1, "accept 1 XOFF level 8 next 1.125"},
        {1.0, 2, "accept 2 level 10 next 1.125"},
        {1.5, kTake, "take 4 level 6 next 1.625"},
        {1.5, 3, "accept 3 level 9 next 1.625"},
        {2.125, kTake, "take 5 XON level 4 next 2.25"},
        {2.125, 4, "accept 4 XOFF level 8 next 2.25"},
        {3.25, kTake, "take 8 XON level 0"}}},
      {"never XON: once XOFF has gone out it stays in force",
       kSmallNeverXon,
       {{1.0, 8, "accept 8 XOFF level 8 next 1.125"},
        {2.0, kTake, "take 8 level 0"},
        {2.0, 8, "accept 8 level 8 next 2.125"}}},
      {"bytes past the buffer's size are lost; a v for the first of each run",
       kSmall,
       {{1.0, 20, "accept 16 lose 4 XOFF v level 16 next 1.125"},
        {1.0, 3, "accept 0 lose 3 level 16 next 1.125"},
        {1.25, kTake, "take 2 level 14 next 1.375"},
        {1.25, 5, "accept 2 lose 3 v level 16 next 1.375"},
        {1.25, 1, "accept 0 lose 1 level 16 next 1.375"},
        {1.375, kTake, "take 1 level 15 next 1.5"},
        {1.375, 1, "accept 1 level 16 next 1.5"},
        {1.375, 1, "accept 0 lose 1 v level 16 next 1.5"}}},
  };
  for (const auto& c : cases) expectFlow(c);
}

}  // namespace
}  // namespace vostra::simtest
