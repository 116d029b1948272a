#pragma once
// Opening a device as the printer's port: the one way both the channel and the port
// listing open it, so that what `--list-ports` says of a device is what an open of it
// as COM1: or COM2: would meet.

#include <optional>
#include <string>

#include "platform/base/FileDescriptor.h"

namespace vostra {

// Why a device can or cannot be opened as a port.
enum class PortAccess {
  usable,        // opened, a terminal, the lock taken
  missing,       // no such device, or a link that points at nothing
  notPermitted,  // this user may not open it
  inUse,         // another program holds it: its lock, or an exclusive open
  notSerial,     // opened, but not a terminal
  noHardware,    // an on-board port with no UART behind it
  failed,        // any other error of the system
};

// What an error of open(2) or flock(2) on a device says about it.
PortAccess accessFromOpenError(int error);
// What an error of the terminal check (TCGETS) on an opened device says about it: a
// ttyS that the kernel registered without a chip answers EIO.
PortAccess accessFromTerminalError(int error);

// The UART type TIOCGSERIAL reports for an on-board port (/dev/ttyS*), such as
// PORT_16550A or PORT_UNKNOWN; empty for any other device.
std::optional<int> uartTypeOf(int fd);

struct OpenedPort {
  FileDescriptor fd;  // open, a terminal, locked; empty unless usable
  PortAccess access = PortAccess::usable;
  int error = 0;  // the errno behind a refusal that came from the system, else 0
};

// Opens `path` read and write, not as the controlling terminal, without waiting for
// carrier, and takes the lock that serial programs honour (flock, exclusive, without
// waiting). Usable only when all of that succeeded and, for an on-board port, a UART
// is behind it.
OpenedPort openPort(const std::string& path);

}  // namespace vostra
