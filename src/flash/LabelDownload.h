#pragma once
// Label format download: a ".LBL" host file is read whole, cleaned of its leading clear
// sequence and its trailing store and end sequences, sent to the printer at a paced
// rate and followed by the store command of the naming mode.

#include <string>
#include <string_view>

#include "flash/FlashSession.h"

namespace vostra {

// `labelData` without a leading clear-module line, without a trailing store trailer
// (naming modes 1 and 3 only) and then without a trailing end trailer; nothing else
// changes.
std::string cleanLabelFile(std::string_view labelData, int namingMode);

// Item 1 of the download menu: choose a ".LBL" file, download it, store it.
void downloadLabelFormat(const FlashSession& session);

}  // namespace vostra
