#pragma once
// Choosing a host file before a download, and the label format name before a sample
// print. Each step clears `selectionCancelled` first and sets it when it ends without
// a usable answer. The selection traps handle their conditions under handleTrapped: a
// condition raised while they handle one is untrapped.

#include "platform/ErrorCondition.h"

namespace vostra {

// Lists the host files whose names end in `currentExtension` between rules on rows 12
// and 21, in the list area of rows 13 to 20.
void showHostFiles();
// Reads `chosenFileName` on rows 22 to 24 and opens chosenFileName + currentExtension
// for reading on the host file channel, where the caller finds it open on success.
void enterFileName();
// Reads `labelFormatName` (16 characters, spaces allowed) on rows 14 to 17.
void enterLabelFormatName();

// What a selection trap decided about a condition.
enum class TrapOutcome {
  cancelled,    // the step ends with selectionCancelled set
  retry,        // the failed operation is repeated under the same trap
  restartStep,  // the step starts again from its beginning
  otherFailure, // the file list: the failing step is repeated once without a trap
};

// The trap of showHostFiles: file not found shows "<ERROR - No ... Files Found>", a
// drive not ready asks "Press R to retry, Q to quit"; any other is left to the caller.
TrapOutcome fileListTrap(const ErrorCondition& condition);
// The trap of enterFileName: file not found and a bad file name show their message for
// one second, a drive not ready asks R/Q, anything else starts the entry again.
TrapOutcome fileNameTrap(const ErrorCondition& condition);

}  // namespace vostra
