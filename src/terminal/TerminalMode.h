#pragma once
// Terminal mode: direct traffic with the printer. Every typed key goes out on the
// serial line and is echoed on row 5 (control characters in caret notation); every
// received byte is shown in the panel on rows 9 to 21 as two hexadecimal digits and as
// a character. Alt-1 sends ESC, Alt-C clears the display, Alt-L switches the capture
// to "LOG.DAT" on and off, Esc leaves.

#include <string_view>

#include "platform/files/HostFile.h"
#include "platform/line/SerialChannel.h"
#include "platform/screen/Console.h"

namespace vostra {

// Opens `printer` with `openText`; "LOG.DAT" goes to `logFile`; the screen and the keys
// are `console`'s. Called with the viewport at rows 2 to 24; returns with those rows
// cleared, the viewport there and the serial channel closed. Failures reach the
// program-wide trap.
void runTerminal(Console& console, SerialChannel& printer, HostFile& logFile,
                 std::string_view openText);

}  // namespace vostra
