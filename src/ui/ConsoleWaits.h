#pragma once
// The waits of a serial line as the program makes them: `console` paints meanwhile,
// and a read that a key may cancel wakes for keys too. The console must outlive the
// channel that waits this way.

#include "platform/line/SerialChannel.h"

namespace vostra {

class Console;

LineWaits consoleWaits(Console& console);

}  // namespace vostra
