#pragma once
// Label format download: a ".LBL" host file is read whole, cleaned of its leading clear
// sequence and its trailing store and end sequences, sent to the printer at a paced
// rate and followed by the store command of the naming mode.

#include <string>
#include <string_view>

namespace vostra {

// The longest text the program holds; a host file must fit in one.
inline constexpr long kLongestText = 32767;

// The whole host file `name`, opened for raw reading and read in one piece, then closed.
// A file longer than the longest text raises condition 5 before anything is read.
std::string readWholeHostFile(const std::string& name);

// Sends `bytes` to the printer through the PacedSender; false when the operator gave
// the transfer up with Esc while the printer held XOFF, after which nothing more of
// the download is sent.
bool sendPaced(std::string_view bytes);

// `labelData` without a leading clear-module line, without a trailing store trailer
// (naming modes 1 and 3 only) and then without a trailing end trailer; nothing else
// changes.
std::string cleanLabelFile(std::string_view labelData, int namingMode);

// Item 1 of the download menu: choose a ".LBL" file, download it, store it.
void downloadLabelFormat();

}  // namespace vostra
