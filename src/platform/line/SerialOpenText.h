#pragma once
// The serial open text, e.g. "COM1:9600,N,8,1,CS,DS,CD", taken apart field by field
// before any device is touched, so that a text the port cannot take is refused the
// same way on every device (a pseudo-terminal would silently ignore parity).

#include <string>
#include <string_view>

namespace vostra {

struct SerialSettings {
  std::string port;  // "COM1:" or "COM2:"
  int speed = 0;     // 300, 1200, 2400, 4800, 9600 or 19200
  char parity = 'N'; // 'N', 'O' or 'E'
  int dataBits = 8;  // 7 or 8
  int stopBits = 1;  // 1 or 2
};

// The settings of `text`. A malformed text, or 8 data bits with parity E or O, raises
// badFileName. The modem-line options CS, DS and CD are accepted only without a time
// (or with 0): this channel never waits for a modem line.
SerialSettings parseOpenText(std::string_view text);

}  // namespace vostra
