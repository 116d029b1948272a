#pragma once
// The serial devices of this machine, and whether this user may open each one the way
// the program opens a port: for `vostra-util --list-ports`, to find the printer's port.
// Both take the root of the device tree (/dev), of sysfs (/sys) and of the runtime
// state (/run) as arguments, so that tests can lay out a tree of their own.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/line/PortOpen.h"

namespace vostra {

struct PortProbe {
  PortAccess access = PortAccess::usable;
  // notPermitted: the device's owner, group and permission bits, and whether this user
  // is in that group; failed: the system's error text.
  std::string owner;
  std::string group;
  unsigned mode = 0;
  bool inGroup = false;
  std::string error;
};

// Opens `path` as the program opens a port (openPort), and closes it again.
PortProbe probePort(const std::string& path);

struct SerialDevice {
  std::string path;    // under the device root
  std::string target;  // a name under serial/by-id: the device it leads to, else empty
  std::string uart;    // a ttyS*: the UART's type, such as "16550A", else empty
  PortProbe probe;
};

struct SerialInventory {
  std::string byIdFolder;             // devRoot/serial/by-id
  bool udevRuns = false;              // udev runs here, so it names adapters under byIdFolder
  std::vector<SerialDevice> byId;     // serial/by-id/*, by name; none without that folder
  std::vector<SerialDevice> devices;  // ttyUSB*, ttyACM*, and ttyS* with a UART, in order
};

// The ttyUSB and ttyACM devices under `devRoot`, the ttyS ones with a UART behind them
// (TIOCGSERIAL, or sysfs's type when the device cannot be opened), and the names under
// serial/by-id, each with what it points at; and whether udev runs (its control socket
// runRoot/udev/control is there while it does).
SerialInventory scanSerialDevices(const std::filesystem::path& devRoot, const std::filesystem::path& sysRoot,
                                  const std::filesystem::path& runRoot);

// The name of a UART type of linux/serial.h (4: "16550A"), or "type N".
std::string uartName(int type);

}  // namespace vostra
