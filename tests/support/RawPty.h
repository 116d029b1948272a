#pragma once
// A pseudo-terminal standing in for a serial line: the line raw, as the printer's is,
// and both ends closed on exec, so that a program started by a test or a benchmark opens
// the slave by its path (through $VOSTRA_COM1) and never inherits the printer's end.

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "platform/base/FileDescriptor.h"

namespace vostra::testing {

struct RawPty {
  FileDescriptor master;  // the printer's end
  FileDescriptor slave;   // held open, so that the line does not hang up between opens
  std::string slavePath;
};

// With `nonBlockingMaster`, a read of the master returns at once when nothing is there.
inline RawPty openRawPty(bool nonBlockingMaster = false) {
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
  RawPty pty{FileDescriptor(master), FileDescriptor(slave), ::ttyname(slave)};
  for (int fd : {master, slave}) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  if (nonBlockingMaster) ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  termios raw{};
  ::tcgetattr(slave, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(slave, TCSANOW, &raw);
  return pty;
}

}  // namespace vostra::testing
