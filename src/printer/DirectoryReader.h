#pragma once
// Reads one kind of the printer's flash directory and lists the reply in rows 13 to 23,
// between rules on rows 12 and 24, pausing after every ten lines, until the printer has
// been silent for half a second or the operator presses Esc. Like the PacedSender it
// takes the console first: it draws, waits for keys and paints there.

#include <string_view>

#include "platform/line/SerialChannel.h"
#include "platform/screen/Console.h"

namespace vostra {

// Opens the printer channel with `openText`, sends the directory request for
// `typeLetter` ('L' label formats, 'G' graphic files, 'F' optional fonts) and shows the
// reply (DirectoryReply reads it). True when at least one reply line was shown. The
// channel is left open for the caller.
bool readDirectory(Console& console, SerialChannel& printer, std::string_view openText,
                   char typeLetter);

}  // namespace vostra
