#pragma once
// The text of `vostra-util --list-ports`: the serial devices of this machine, where
// COM1: and COM2: lead now, and for each whether this user may open it, and if not why.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/line/SerialPortScan.h"

namespace vostra {

struct PortMapping {
  std::string port;      // "COM1:"
  std::string path;      // the device it opens
  std::string variable;  // "VOSTRA_COM1"
  bool fromVariable = false;  // the variable is set; otherwise the path is the default
  PortProbe probe;
};

// Why a probe's device can or cannot be opened, as one phrase.
std::string describeAccess(const PortProbe& probe);

// The report of `inventory` and `mappings`; a device that a mapping leads to is marked
// with its port name.
std::string formatPortList(const SerialInventory& inventory, const std::vector<PortMapping>& mappings);

// Scans `devRoot`, `sysRoot` and `runRoot`, maps COM1: and COM2: as the program would
// open them now, and formats the report.
std::string listPorts(const std::filesystem::path& devRoot = "/dev", const std::filesystem::path& sysRoot = "/sys",
                      const std::filesystem::path& runRoot = "/run");

}  // namespace vostra
