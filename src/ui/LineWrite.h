#pragma once
// Writes to the printer that the operator can give up: a write waits while the line
// takes nothing (its far end holds it), and Esc typed meanwhile abandons it. What the
// driver still holds for sending is then dropped at once, so the line is free again and
// closing it does not wait for a transmitter that will not move.

#include <string_view>

#include "platform/line/SerialChannel.h"

namespace vostra {

class Console;

// Whether Esc is among the keys typed so far. The keys before it go with it; without an
// Esc every key stays, in order, for whoever reads keys next.
bool escapeTyped(Console& console);

// Writes `bytes` on `printer`; false when the operator gave up with Esc on a stalled
// line, after the output still queued was dropped.
bool writeUnlessAbandoned(Console& console, SerialChannel& printer, std::string_view bytes);

}  // namespace vostra
