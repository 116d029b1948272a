#pragma once
// The waits of a serial line as the program makes them: the console paints meanwhile,
// and a read that a key may cancel wakes for keys too.

#include "platform/line/SerialChannel.h"

namespace vostra {

LineWaits consoleWaits();

}  // namespace vostra
