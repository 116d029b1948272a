/*
 * Creates a pseudo-terminal pair and hands it over as one object that holds both descriptors. The
 * slave can be opened only after grantpt and unlockpt have succeeded on the master. It is made raw
 * before the path is given out, so the first bytes already pass without echo or translation.
 */
#include "PseudoTerminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>

#include <cerrno>
#include <system_error>

namespace vostra::sim {
namespace {

[[noreturn]] void fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

void makeRaw(int fd) {
  termios modes{};
  if (::tcgetattr(fd, &modes) != 0) fail("tcgetattr on the slave");
  ::cfmakeraw(&modes);
  // CLOCAL ignores the modem control lines and CREAD enables receiving.
  modes.c_cflag |= CLOCAL | CREAD;
  if (::tcsetattr(fd, TCSANOW, &modes) != 0) fail("tcsetattr on the slave");
}

}  // namespace

PseudoTerminal::PseudoTerminal(FileDescriptor master, FileDescriptor slave, std::string path)
    : master_(std::move(master)), heldSlave_(std::move(slave)), devicePath_(std::move(path)) {}

PseudoTerminal PseudoTerminal::open() {
  // Non-blocking, so that the event loop's reads and writes on the master return at once.
  FileDescriptor master(::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!master) fail("posix_openpt");
  if (::grantpt(master.get()) != 0) fail("grantpt");
  if (::unlockpt(master.get()) != 0) fail("unlockpt");
  char name[256];
  if (::ptsname_r(master.get(), name, sizeof name) != 0) fail("ptsname_r");
  FileDescriptor slave(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!slave) fail("opening the slave");
  makeRaw(slave.get());
  return PseudoTerminal(std::move(master), std::move(slave), name);
}

void PseudoTerminal::hangUp() {
  master_.reset();
  heldSlave_.reset();
}

}  // namespace vostra::sim
