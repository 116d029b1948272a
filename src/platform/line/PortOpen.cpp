/*
 * Opens a serial device in steps, each of which can refuse it: the open itself, a terminal check,
 * a chip check for on-board ports, then the lock. Errno values become a PortAccess through one of
 * two tables, because the same error can mean different things at different steps.
 */
#include "platform/line/PortOpen.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace vostra {
namespace {

constexpr unsigned kTtySerialMajor = 4;  // /dev/ttyS*: the on-board UARTs

OpenedPort refused(PortAccess access, int error = 0) { return {FileDescriptor(), access, error}; }

}  // namespace

// An empty result never equals PORT_UNKNOWN, so openPort lets a device with another major number,
// such as a pseudo-terminal, past its chip check.
std::optional<int> uartTypeOf(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode) || major(info.st_rdev) != kTtySerialMajor)
    return std::nullopt;
  serial_struct serial{};
  if (::ioctl(fd, TIOCGSERIAL, &serial) != 0) return std::nullopt;
  return serial.type;
}

PortAccess accessFromOpenError(int error) {
  switch (error) {
    case ENOENT: case ENOTDIR: case ELOOP: return PortAccess::missing;
    case EACCES: case EPERM: case EROFS: return PortAccess::notPermitted;
    // EWOULDBLOCK comes from flock with LOCK_NB when another open of the device holds the lock.
    case EBUSY: case EWOULDBLOCK: return PortAccess::inUse;
    case EIO: case ENXIO: case ENODEV: return PortAccess::noHardware;
    case EISDIR: case ENOTTY: return PortAccess::notSerial;
    default: return PortAccess::failed;
  }
}

PortAccess accessFromTerminalError(int error) {
  switch (error) {
    case EIO: case ENXIO: case ENODEV: return PortAccess::noHardware;
    case ENOTTY: case EINVAL: return PortAccess::notSerial;
    default: return PortAccess::failed;
  }
}

OpenedPort openPort(const std::string& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return refused(accessFromOpenError(errno), errno);
  termios mode{};
  if (::tcgetattr(fd.get(), &mode) != 0) return refused(accessFromTerminalError(errno), errno);
  // An on-board UART that the kernel registered without finding a chip reports its type
  // as unknown; reads and writes on it would go nowhere.
  if (uartTypeOf(fd.get()) == PORT_UNKNOWN) return refused(PortAccess::noHardware);
  // The lock belongs to the open file description, so it stays held when the descriptor moves into
  // the result.
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return refused(accessFromOpenError(errno), errno);
  return {std::move(fd), PortAccess::usable, 0};
}

}  // namespace vostra
