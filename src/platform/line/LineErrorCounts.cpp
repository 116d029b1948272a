#include "platform/line/LineErrorCounts.h"

namespace vostra {

// Overruns of the UART and of the driver's buffer, framing errors and breaks set the
// mark; parity errors are not reported. A counter only ever grows (and may wrap), so any
// change is an error.
bool lineErrorCounted(const serial_icounter_struct& before, const serial_icounter_struct& after) {
  return after.frame != before.frame || after.brk != before.brk || after.overrun != before.overrun ||
         after.buf_overrun != before.buf_overrun;
}

}  // namespace vostra
