#pragma once
// One run of the program between restarts: the Settings and the two channels. The
// program-wide trap makes a session anew at each restart, so that a restart with the
// defaults is a construction.

#include "platform/files/HostFile.h"
#include "platform/line/SerialChannel.h"
#include "platform/screen/Console.h"
#include "printer/Settings.h"
#include "ui/ConsoleWaits.h"

namespace vostra {

// The file system is the program's, handed in where the program is put together; the
// host file channel reaches the disk through it.
struct Session {
  explicit Session(FileSystem& fileSystem) : fileSystem(fileSystem), hostFile(fileSystem) {}

  FileSystem& fileSystem;
  Settings settings;
  // Channel 1, the printer, and channel 2, the host file. The printer's waits paint the
  // screen: closing it waits for its transmitter (seconds on a slow line).
  SerialChannel printer{consoleWaits(console())};
  HostFile hostFile;
};

// Closes channel 1 and channel 2.
void closeAllChannels(Session& session);

}  // namespace vostra
