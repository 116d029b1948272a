#pragma once
// What flash programming works with: the console it shows its screens on, the printer
// line, the host file channel, the file system the host files are listed from and the
// Settings, all owned by the program's session.

#include "platform/files/HostFile.h"
#include "platform/line/SerialChannel.h"
#include "platform/screen/Console.h"
#include "printer/Settings.h"

namespace vostra {

struct FlashSession {
  Console& console;
  SerialChannel& printer;
  HostFile& hostFile;
  FileSystem& fileSystem;
  const Settings& settings;
};

}  // namespace vostra
