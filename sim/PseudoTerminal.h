#pragma once
// The printer's end of the serial line: the master side of a pseudo-terminal. The
// simulator keeps a descriptor of the slave side open itself, so the utility can open
// and close the device as often as it likes without the master ever seeing a hang-up.

#include <string>

#include "platform/base/FileDescriptor.h"

namespace vostra::sim {

class PseudoTerminal {
 public:
  // Opens a master, puts the slave in raw mode (bytes pass unchanged both ways) and
  // holds it open. Throws std::system_error on failure.
  static PseudoTerminal open();

  int master() const { return master_.get(); }
  const std::string& devicePath() const { return devicePath_; }
  bool isOpen() const { return static_cast<bool>(master_); }

  // Closes both sides: whoever has the device open sees a hang-up.
  void hangUp();

 private:
  PseudoTerminal(FileDescriptor master, FileDescriptor slave, std::string path);
  FileDescriptor master_;
  FileDescriptor heldSlave_;
  std::string devicePath_;
};

}  // namespace vostra::sim
