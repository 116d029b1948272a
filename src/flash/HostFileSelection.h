#pragma once
// Choosing a host file before a download, and the label format name before a sample
// print. Each step returns what the operator chose, or nothing when it ended without a
// usable answer. Each step draws on and reads keys from the console it is handed. The
// selection traps handle their conditions under handleTrapped: a
// condition raised while they handle one is untrapped.

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/ErrorCondition.h"
#include "platform/files/HostFile.h"
#include "platform/screen/Console.h"

namespace vostra {

// Lists the host files whose names end in `extension` between rules on rows 12 and 21,
// in the list area of rows 13 to 20, as `fs` has them; false when the listing was cancelled.
bool showHostFiles(Console& console, FileSystem& fs, std::string_view extension);
// Reads a file name on rows 22 to 24 and opens name + `extension` for reading on
// `hostFile`, where the caller finds it open; the name typed, nothing when cancelled.
std::optional<std::string> enterFileName(Console& console, HostFile& hostFile,
                                         std::string_view extension);
// The file list, then the file name: the base name of an existing host file, whose
// channel is closed again. When the name entry is cancelled, `onEntryCancelled` runs
// (when given); a cancelled list leaves its message standing.
std::optional<std::string> chooseHostFile(Console& console, FileSystem& fs, HostFile& hostFile,
                                          std::string_view extension,
                                          void (*onEntryCancelled)(Console&) = nullptr);
// Reads a label format name (16 characters, spaces allowed) on rows 14 to 17.
std::optional<std::string> enterLabelFormatName(Console& console);

// What a selection trap decided about a condition.
enum class TrapOutcome {
  cancelled,    // the step ends without an answer
  retry,        // the failed operation is repeated under the same trap
  restartStep,  // the step starts again from its beginning
  otherFailure, // the file list: the failing step is repeated once without a trap
};

// The trap of showHostFiles: file not found shows "<ERROR - No ... Files Found>", a
// drive not ready asks "Press R to retry, Q to quit"; any other is left to the caller.
TrapOutcome fileListTrap(Console& console, const ErrorCondition& condition,
                         std::string_view extension);
// The trap of enterFileName: file not found and a bad file name show their message for
// one second, a drive not ready asks R/Q, anything else starts the entry again.
TrapOutcome fileNameTrap(Console& console, const ErrorCondition& condition);

}  // namespace vostra
