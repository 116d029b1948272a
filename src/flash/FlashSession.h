#pragma once
// What flash programming works with: the printer line, the host file channel and the
// Settings, all owned by the program's session.

#include "platform/files/HostFile.h"
#include "platform/line/SerialChannel.h"
#include "printer/Settings.h"

namespace vostra {

struct FlashSession {
  SerialChannel& printer;
  HostFile& hostFile;
  const Settings& settings;
};

}  // namespace vostra
