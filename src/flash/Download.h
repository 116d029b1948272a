#pragma once
// What the label format and image downloads share: the chosen host file read whole,
// the bytes sent to the printer at a paced rate, and the result line with the sample
// label that follows a download when the Settings ask for one.

#include <string>
#include <string_view>

#include "flash/FlashSession.h"

namespace vostra {

// The whole host file `name`, opened for raw reading and read in one piece, then closed.
// A file longer than the longest text raises illegalFunctionCall before anything is read.
std::string readWholeHostFile(HostFile& hostFile, const std::string& name);

// Sends `bytes` to the printer through the PacedSender, its messages on `console`;
// false when the operator gave the transfer up with Esc while the printer held XOFF,
// after which nothing more of the download is sent.
bool sendPaced(Console& console, SerialChannel& printer, std::string_view bytes);

// sendPaced for the bytes of a host file: while a transfer long enough to matter at the
// line speed of the Settings runs, its progress stands on row 2 (DownloadProgress), and
// is gone when this returns or throws.
bool sendFileData(const FlashSession& session, std::string_view bytes);

// Rows 12 to 24 cleared and "<fileText> Downloaded" centred on row 23; then, when the
// Settings ask for a sample label, `sample` paced and "Printing Sample Label" after it.
// True when the sample label went out.
bool finishDownload(const FlashSession& session, const std::string& fileText,
                    std::string_view sample);

}  // namespace vostra
