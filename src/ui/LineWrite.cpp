/*
 * Looks for Esc among the typed keys while a serial write waits, and turns the cancellation into a
 * false result.
 */
#include "ui/LineWrite.h"

#include <utility>
#include <vector>

#include "platform/screen/Console.h"

namespace vostra {

bool escapeTyped(Console& console) {
  std::vector<KeyText> typed;
  for (KeyText key = console.readKeyNoWait(); !key.empty(); key = console.readKeyNoWait()) {
    if (key == "\x1b") return true;
    typed.push_back(std::move(key));
  }
  // Looking at the keys consumed them, so without an Esc they go back in typed order.
  console.putBack(typed);
  return false;
}

bool writeUnlessAbandoned(Console& console, SerialChannel& printer, std::string_view bytes) {
  try {
    printer.write(bytes, [&console] { return escapeTyped(console); });
    return true;
  } catch (const WriteCancelled&) {
    printer.abandonOutput();
    return false;
  }
}

}  // namespace vostra
