// Which changes of the driver's error counters set the line-error mark. A pseudo-terminal
// has no counters (TIOCGICOUNT fails there), so the decision is checked on its own.

#include "platform/line/LineErrorCounts.h"

#include <gtest/gtest.h>

namespace vostra {
namespace {

struct CountCase {
  const char* name;
  serial_icounter_struct after;  // counters after a reading of all zero
  bool lineError;
};

serial_icounter_struct counts(int frame, int brk, int overrun, int bufOverrun, int parity, int rx = 0) {
  serial_icounter_struct c{};
  c.frame = frame;
  c.brk = brk;
  c.overrun = overrun;
  c.buf_overrun = bufOverrun;
  c.parity = parity;
  c.rx = rx;
  return c;
}

TEST(LineErrorCountsTest, OverrunsFramingErrorsAndBreaksCountParityErrorsDoNot) {
  const CountCase cases[] = {
      {"nothing happened", counts(0, 0, 0, 0, 0), false},
      {"bytes arrived cleanly", counts(0, 0, 0, 0, 0, 300), false},
      {"a framing error (a wrong speed)", counts(1, 0, 0, 0, 0, 1), true},
      {"many framing errors", counts(57, 0, 0, 0, 0, 57), true},
      {"a break", counts(0, 1, 0, 0, 0, 1), true},
      {"an overrun of the UART", counts(0, 0, 1, 0, 0), true},
      {"an overrun of the driver's buffer", counts(0, 0, 0, 1, 0), true},
      {"a parity error", counts(0, 0, 0, 0, 1, 1), false},
      {"parity errors with a framing error", counts(1, 0, 0, 0, 9, 10), true},
  };
  for (const auto& c : cases) EXPECT_EQ(lineErrorCounted(counts(0, 0, 0, 0, 0), c.after), c.lineError) << c.name;
}

TEST(LineErrorCountsTest, OnlyAChangeSinceTheLastReadingCounts) {
  const serial_icounter_struct earlier = counts(3, 2, 1, 1, 4, 900);
  EXPECT_FALSE(lineErrorCounted(earlier, earlier)) << "errors already seen are not seen again";
  serial_icounter_struct later = earlier;
  later.frame = 4;
  EXPECT_TRUE(lineErrorCounted(earlier, later));
  later = earlier;
  later.brk = 3;
  EXPECT_TRUE(lineErrorCounted(earlier, later));
  // A counter that wrapped round has changed too.
  serial_icounter_struct wrapped = counts(-2147483647 - 1, 0, 0, 0, 0);
  serial_icounter_struct top = counts(2147483647, 0, 0, 0, 0);
  EXPECT_TRUE(lineErrorCounted(top, wrapped));
}

}  // namespace
}  // namespace vostra
