#pragma once
// The driver's error counters (TIOCGICOUNT) and what a change in them means for the
// line-error mark. The 8250 family marks no framing or parity errors in the data while
// parity checking is off, so the counters are the only sign of a wrong speed.

#include <linux/serial.h>

namespace vostra {

// True when the line had an error that sets the line-error mark between the readings
// `before` and `after`.
bool lineErrorCounted(const serial_icounter_struct& before, const serial_icounter_struct& after);

}  // namespace vostra
