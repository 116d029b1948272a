/*
 * Gathers the port mappings and the scanned devices in listPorts, then turns them into one text in
 * formatPortList. The access wording for devices and mappings alike comes from describeAccess,
 * working from probes made earlier. Formatting still touches the file system, because marks
 * resolves links to decide which device a mapping leads to.
 */
#include "app/PortList.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "platform/line/SerialChannel.h"

namespace vostra {
namespace {

namespace fs = std::filesystem;

// One file however it is named: a by-id link and its device, a variable and the name it
// gives.
std::string sameFile(const std::string& path) {
  std::error_code error;
  // The error_code overload keeps an unresolvable path from throwing. Such a path is compared as
  // written, so two spellings of a missing device do not match.
  fs::path resolved = fs::canonical(path, error);
  return error ? path : resolved.string();
}

std::string marks(const SerialDevice& device, const std::vector<PortMapping>& mappings) {
  // A link and its device resolve to the same file, so both of their lines get the mark: with
  // COM1: on /dev/ttyUSB0, the by-id link to it and /dev/ttyUSB0 itself both end in "  <- COM1:".
  // Two ports on one device add two marks, in the order of the mappings.
  const std::string file = sameFile(device.target.empty() ? device.path : device.target);
  std::string text;
  for (const PortMapping& mapping : mappings)
    if (sameFile(mapping.path) == file) text += "  <- " + mapping.port;
  return text;
}

std::string deviceLine(const SerialDevice& device, const std::vector<PortMapping>& mappings) {
  std::string line = "  " + device.path;
  if (!device.target.empty()) line += " -> " + device.target;
  if (!device.uart.empty()) line += " (UART " + device.uart + ")";
  return line + ": " + describeAccess(device.probe) + marks(device, mappings) + "\n";
}

std::string mappingLine(const PortMapping& mapping) {
  std::string source = mapping.fromVariable ? "from " + mapping.variable
                                            : "the default; " + mapping.variable + " is not set";
  return "  " + mapping.port + " " + mapping.path + " (" + source + "): " + describeAccess(mapping.probe) + "\n";
}

// Why this user may not open it: the group that may, or its owner and mode.
std::string permissionReason(const PortProbe& probe) {
  // Without a group name no reason is added, and the phrase ends at "no permission".
  if (probe.group.empty()) return {};
  // Both the read and the write bit of the group are needed. Mode 0660 masks to 060 and passes;
  // 0640 masks to 040 and falls through to the text with mode, owner and group.
  const bool groupMayOpen = (probe.mode & 060) == 060;
  if (groupMayOpen && !probe.inGroup)
    return " (group " + probe.group + " may open it, and this user is not in that group)";
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", probe.mode);
  return std::string(" (mode ") + mode + ", owner " + probe.owner + ", group " + probe.group + ")";
}

PortMapping mapPort(const std::string& port, const std::string& variable) {
  const char* value = std::getenv(variable.c_str());
  // A variable set to the empty string counts as not set. This flag only chooses the wording in
  // mappingLine, while the path comes from serialDevicePath, so both must judge the variable alike
  // or the report contradicts itself.
  PortMapping mapping{port, serialDevicePath(port), variable, value != nullptr && *value != '\0', {}};
  mapping.probe = probePort(mapping.path);
  return mapping;
}

}  // namespace

std::string describeAccess(const PortProbe& probe) {
  // With no default label, a compiler that checks enum switches can point out a PortAccess value
  // added without a phrase here.
  switch (probe.access) {
    case PortAccess::usable:
      return "can be opened";
    case PortAccess::missing:
      return "cannot be opened: missing";
    case PortAccess::notPermitted:
      return "cannot be opened: no permission" + permissionReason(probe);
    case PortAccess::inUse:
      return "cannot be opened: held by another program";
    case PortAccess::notSerial:
      return "cannot be opened: not a serial line";
    case PortAccess::noHardware:
      return "cannot be opened: no UART behind it";
    case PortAccess::failed:
      return "cannot be opened: " + probe.error;
  }
  return {};
}

std::string formatPortList(const SerialInventory& inventory, const std::vector<PortMapping>& mappings) {
  std::string text = "Serial devices:\n";
  for (const SerialDevice& device : inventory.byId) text += deviceLine(device, mappings);
  for (const SerialDevice& device : inventory.devices) text += deviceLine(device, mappings);
  if (inventory.byId.empty() && inventory.devices.empty()) text += "  none found\n";
  // Without udev nothing makes the by-id names, so their absence says nothing.
  if (inventory.byId.empty() && inventory.udevRuns)
    text += "  (no " + inventory.byIdFolder + ": it appears while a USB serial adapter is plugged in)\n";
  text += "Ports:\n";
  for (const PortMapping& mapping : mappings) text += mappingLine(mapping);
  return text;
}

std::string listPorts(const fs::path& devRoot, const fs::path& sysRoot, const fs::path& runRoot) {
  std::vector<PortMapping> mappings{mapPort("COM1:", "VOSTRA_COM1"), mapPort("COM2:", "VOSTRA_COM2")};
  return formatPortList(scanSerialDevices(devRoot, sysRoot, runRoot), mappings);
}

}  // namespace vostra
