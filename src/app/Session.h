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

// The console and the file system are the program's, handed in where the program is put
// together: every screen of the session draws on the console, and the host file channel
// reaches the disk through the file system.
struct Session {
  Session(Console& console, FileSystem& fileSystem)
      : console(console),
        fileSystem(fileSystem),
        printer(consoleWaits(console)),
        hostFile(fileSystem) {}

  Console& console;
  FileSystem& fileSystem;
  Settings settings;
  // Channel 1, the printer, and channel 2, the host file. The printer's waits paint the
  // screen: closing it waits for its transmitter (seconds on a slow line).
  SerialChannel printer;
  HostFile hostFile;
};

// Closes channel 1 and channel 2.
void closeAllChannels(Session& session);

}  // namespace vostra
