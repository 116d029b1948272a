#include "platform/line/SerialPortScan.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <linux/serial.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <string_view>
#include <system_error>
#include <tuple>

#include "platform/base/FileDescriptor.h"

namespace vostra {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kKinds[] = {"ttyUSB", "ttyACM", "ttyS"};

// The entries of `folder`; none when it is missing or cannot be read to the end.
std::vector<fs::path> entriesOf(const fs::path& folder) {
  std::vector<fs::path> entries;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    entries.push_back(it->path());
  return entries;
}

FileDescriptor openAsPort(const std::string& path) {
  return FileDescriptor(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
}

bool userInGroup(gid_t group) {
  if (::getegid() == group) return true;
  int count = ::getgroups(0, nullptr);
  std::vector<gid_t> groups(static_cast<std::size_t>(std::max(count, 0)));
  count = ::getgroups(static_cast<int>(groups.size()), groups.data());
  return std::find(groups.begin(), groups.begin() + std::max(count, 0), group) != groups.end();
}

PortProbe probeSaying(PortAccess access) {
  PortProbe probe;
  probe.access = access;
  return probe;
}

// A refusal that the system gave with `error`: for notPermitted who may open the device,
// for failed the system's words.
PortProbe refusedBy(PortAccess access, int error, const std::string& path) {
  PortProbe probe = probeSaying(access);
  if (probe.access == PortAccess::failed) probe.error = std::strerror(error);
  struct stat info {};
  if (probe.access == PortAccess::notPermitted && ::stat(path.c_str(), &info) == 0) {
    const group* groupEntry = ::getgrgid(info.st_gid);
    probe.group = groupEntry ? groupEntry->gr_name : std::to_string(info.st_gid);
    const passwd* ownerEntry = ::getpwuid(info.st_uid);
    probe.owner = ownerEntry ? ownerEntry->pw_name : std::to_string(info.st_uid);
    probe.mode = info.st_mode & 07777;
    probe.inGroup = userInGroup(info.st_gid);
  }
  return probe;
}

// The `kind` ("ttyS") and number of a name such as "ttyS12"; empty for other names.
std::optional<std::pair<std::string_view, int>> deviceName(std::string_view name) {
  for (std::string_view kind : kKinds) {
    if (!name.starts_with(kind) || name.size() == kind.size() || name.size() > kind.size() + 4) continue;
    std::string_view digits = name.substr(kind.size());
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    return std::pair{kind, std::stoi(std::string(digits))};
  }
  return std::nullopt;
}

// The UART behind ttyS<n>: TIOCGSERIAL where the device opens, otherwise sysfs's
// type, readable by anyone. Empty when neither tells.
std::optional<int> uartType(const fs::path& device, const fs::path& sysRoot) {
  if (FileDescriptor fd = openAsPort(device.string()))
    if (auto type = uartTypeOf(fd.get())) return type;
  std::ifstream file(sysRoot / "class" / "tty" / device.filename() / "type");
  int type = 0;
  if (file >> type) return type;
  return std::nullopt;
}

std::vector<SerialDevice> scanDevices(const fs::path& devRoot, const fs::path& sysRoot) {
  struct Found {
    std::size_t kind;
    int number;
    SerialDevice device;
  };
  std::vector<Found> found;
  for (const fs::path& entry : entriesOf(devRoot)) {
    auto parsed = deviceName(entry.filename().string());
    if (!parsed) continue;
    SerialDevice device{entry.string(), {}, {}, probePort(entry.string())};
    if (parsed->first == "ttyS") {
      auto type = uartType(entry, sysRoot);
      // Without a type, a port this user may not open (or that is held) may still have
      // one: it is shown rather than hidden.
      const bool hidden = device.probe.access == PortAccess::notPermitted ||
                          device.probe.access == PortAccess::inUse;
      if (type ? *type == PORT_UNKNOWN : !hidden) continue;
      device.uart = type ? uartName(*type) : "of unknown type";
    }
    std::size_t kind = std::find(std::begin(kKinds), std::end(kKinds), parsed->first) - std::begin(kKinds);
    found.push_back({kind, parsed->second, std::move(device)});
  }
  std::sort(found.begin(), found.end(),
            [](const Found& a, const Found& b) { return std::tie(a.kind, a.number) < std::tie(b.kind, b.number); });
  std::vector<SerialDevice> devices;
  for (auto& f : found) devices.push_back(std::move(f.device));
  return devices;
}

// The names under serial/by-id and the device each leads to. The folder exists only
// while udev has such a device to name: its absence is no error.
std::vector<SerialDevice> scanById(const fs::path& devRoot) {
  std::vector<SerialDevice> links;
  for (const fs::path& entry : entriesOf(devRoot / "serial" / "by-id")) {
    SerialDevice link{entry.string(), {}, {}, probePort(entry.string())};
    std::error_code unresolved;
    fs::path target = fs::canonical(entry, unresolved);
    if (unresolved) {
      target = fs::read_symlink(entry, unresolved);
      if (target.is_relative()) target = (entry.parent_path() / target).lexically_normal();
    }
    link.target = target.string();
    links.push_back(std::move(link));
  }
  std::sort(links.begin(), links.end(), [](const SerialDevice& a, const SerialDevice& b) { return a.path < b.path; });
  return links;
}

}  // namespace

PortProbe probePort(const std::string& path) {
  OpenedPort port = openPort(path);  // closing it gives the lock back
  if (port.error != 0) return refusedBy(port.access, port.error, path);
  return probeSaying(port.access);
}

SerialInventory scanSerialDevices(const fs::path& devRoot, const fs::path& sysRoot, const fs::path& runRoot) {
  std::error_code error;
  const bool udevRuns = fs::exists(runRoot / "udev" / "control", error);
  return {(devRoot / "serial" / "by-id").string(), udevRuns, scanById(devRoot), scanDevices(devRoot, sysRoot)};
}

std::string uartName(int type) {
  switch (type) {
    case PORT_8250: return "8250";
    case PORT_16450: return "16450";
    case PORT_16550: return "16550";
    case PORT_16550A: return "16550A";
    case PORT_16650: return "16650";
    case PORT_16650V2: return "16650V2";
    case PORT_16750: return "16750";
    case PORT_16C950: return "16C950";
    case PORT_16850: return "16850";
    default: return "type " + std::to_string(type);
  }
}

}  // namespace vostra
