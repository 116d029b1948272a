/*
 * Checks which texts count as an escape delay in milliseconds, and that ESCDELAY falls back to 30
 * ms when it is unset or unusable.
 */
#include "platform/screen/EscapeDelay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string_view>

namespace vostra {
namespace {

using std::chrono::milliseconds;

struct Case {
  std::string_view text;
  std::optional<int> milliseconds;  // empty: the text states no delay
};

// The whole text must be digits: "100ms" gives nothing rather than 100. Leading zeros are
// accepted, so "00250" is 250. The limit of 10000 is included.
constexpr Case kCases[] = {
    {"0", 0},         {"30", 30},       {"100", 100},     {"10000", 10000}, {"00250", 250},
    {"10001", {}},    {"99999", {}},    {"123456", {}},   {"", {}},         {"-1", {}},
    {"+5", {}},       {" 100", {}},     {"100 ", {}},     {"100ms", {}},    {"1.5", {}},
    {"0x10", {}},     {"abc", {}},      {"1e3", {}},
};

TEST(EscapeDelay, ParsesOnlyADecimalNumberOfZeroToTenThousand) {
  for (const Case& c : kCases) {
    auto parsed = parseEscapeDelay(c.text);
    if (c.milliseconds)
      EXPECT_EQ(parsed, milliseconds(*c.milliseconds)) << "\"" << c.text << "\"";
    else
      EXPECT_EQ(parsed, std::nullopt) << "\"" << c.text << "\"";
  }
}

// ESCDELAY as the environment gives it: unset and ignored values leave the default.
TEST(EscapeDelay, TheEnvironmentSetsItAndAnUnusableValueKeepsThirtyMilliseconds) {
  struct EnvCase {
    const char* value;  // nullptr: unset
    int expected;
  };
  // "20000" is a number but above the limit; it gives the default and is not cut to 10000. The
  // variable belongs to the whole process, so it is removed after the loop to keep it from later
  // tests.
  constexpr EnvCase cases[] = {{nullptr, 30}, {"250", 250}, {"0", 0}, {"fast", 30}, {"20000", 30}, {"", 30}};
  for (const EnvCase& c : cases) {
    if (c.value)
      ::setenv("ESCDELAY", c.value, 1);
    else
      ::unsetenv("ESCDELAY");
    EXPECT_EQ(escapeDelayFromEnvironment(), milliseconds(c.expected)) << (c.value ? c.value : "(unset)");
  }
  ::unsetenv("ESCDELAY");
}

}  // namespace
}  // namespace vostra
