/*
 * Maps an errno value to a condition and a condition to its message. A failing operation can call
 * raiseErrno, which picks the condition through conditionForErrno and throws it; the code that
 * catches it reads the text from what() and the origin from place(). The mappings keep no state,
 * so apart from the arguments the result depends only on errno at the moment of the throw.
 */
#include "platform/base/ErrorCondition.h"

#include <cerrno>

namespace vostra {

ErrorCondition::ErrorCondition(Condition condition, std::source_location where)
    : condition_(condition), where_(where) {}

// data() can serve as a C string because each message is a string literal: zero-terminated and
// alive for the whole program.
const char* ErrorCondition::what() const noexcept { return conditionMessage(condition_).data(); }

std::string ErrorCondition::place() const {
  return std::string(where_.function_name()) + " (" + where_.file_name() + ":" +
         std::to_string(where_.line()) + ")";
}

// Every condition has its text: a switch without a default, so that a condition added
// without one does not build.
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wswitch"
std::string_view conditionMessage(Condition condition) {
  switch (condition) {
    case Condition::illegalFunctionCall: return "Illegal function call";
    case Condition::outOfMemory: return "Out of memory";
    case Condition::outOfStringSpace: return "Out of string space";
    case Condition::deviceTimeout: return "Device timeout";
    case Condition::deviceFault: return "Device fault";
    case Condition::badFileNameOrNumber: return "Bad file name or number";
    case Condition::fileNotFound: return "File not found";
    case Condition::badFileMode: return "Bad file mode";
    case Condition::fileAlreadyOpen: return "File already open";
    case Condition::deviceIoError: return "Device I/O error";
    case Condition::diskFull: return "Disk full";
    case Condition::inputPastEndOfFile: return "Input past end of file";
    case Condition::badFileName: return "Bad file name";
    case Condition::tooManyFiles: return "Too many files";
    case Condition::deviceUnavailable: return "Device unavailable";
    case Condition::communicationBufferOverflow: return "Communication-buffer overflow";
    case Condition::permissionDenied: return "Permission denied";
    case Condition::diskNotReady: return "Disk not ready";
    case Condition::diskMediaError: return "Disk-media error";
    case Condition::pathFileAccessError: return "Path/File access error";
    case Condition::pathNotFound: return "Path not found";
  }
  return "Unprintable error";  // only a number that names no condition
}
#pragma GCC diagnostic pop

Condition conditionForErrno(int error, Condition fallback) {
  // Several errno values share a condition, so the exact cause cannot be recovered from it: EROFS
  // and EBUSY both end as permissionDenied, number 70.
  switch (error) {
    case ENOENT: return Condition::fileNotFound;
    case ENOTDIR: return Condition::pathNotFound;
    case EACCES: case EPERM: case EROFS: case ETXTBSY: return Condition::permissionDenied;
    case EISDIR: return Condition::pathFileAccessError;
    // EFBIG arrives as an ordinary write error because installTerminationSignals ignores SIGXFSZ.
    case ENOSPC: case EDQUOT: case EFBIG: return Condition::diskFull;
    case EMFILE: case ENFILE: return Condition::tooManyFiles;
    case ENOMEDIUM: return Condition::diskNotReady;
    case EIO: return Condition::deviceIoError;
    case ENAMETOOLONG: case EINVAL: case EILSEQ: return Condition::badFileName;
    case ENOMEM: return Condition::outOfMemory;
    case EBUSY: return Condition::permissionDenied;
    case ENXIO: case ENODEV: return Condition::deviceUnavailable;
    case EMEDIUMTYPE: return Condition::diskMediaError;
    // For example, EBADF with deviceIoError as the fallback gives number 57.
    default: return fallback;
  }
}

// Belongs directly after the failing call, since another library call in between may replace
// errno.
void raiseErrno(Condition fallback) { throw ErrorCondition(conditionForErrno(errno, fallback)); }

}  // namespace vostra
