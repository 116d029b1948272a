#include "platform/base/ErrorCondition.h"

#include <cerrno>
#include <utility>

namespace vostra {
namespace {

struct Message {
  Condition condition;
  std::string_view text;
};

constexpr Message kMessages[] = {
    {Condition::illegalFunctionCall, "Illegal function call"},
    {Condition::outOfMemory, "Out of memory"},
    {Condition::outOfStringSpace, "Out of string space"},
    {Condition::deviceTimeout, "Device timeout"},
    {Condition::deviceFault, "Device fault"},
    {Condition::badFileNameOrNumber, "Bad file name or number"},
    {Condition::fileNotFound, "File not found"},
    {Condition::badFileMode, "Bad file mode"},
    {Condition::fileAlreadyOpen, "File already open"},
    {Condition::deviceIoError, "Device I/O error"},
    {Condition::diskFull, "Disk full"},
    {Condition::inputPastEndOfFile, "Input past end of file"},
    {Condition::badFileName, "Bad file name"},
    {Condition::tooManyFiles, "Too many files"},
    {Condition::deviceUnavailable, "Device unavailable"},
    {Condition::communicationBufferOverflow, "Communication-buffer overflow"},
    {Condition::permissionDenied, "Permission denied"},
    {Condition::diskNotReady, "Disk not ready"},
    {Condition::diskMediaError, "Disk-media error"},
    {Condition::pathFileAccessError, "Path/File access error"},
    {Condition::pathNotFound, "Path not found"},
};

}  // namespace

ErrorCondition::ErrorCondition(Condition condition, std::source_location where)
    : condition_(condition), where_(where) {}

const char* ErrorCondition::what() const noexcept { return conditionMessage(condition_).data(); }

std::string ErrorCondition::place() const {
  return std::string(where_.function_name()) + " (" + where_.file_name() + ":" +
         std::to_string(where_.line()) + ")";
}

std::string_view conditionMessage(Condition condition) {
  for (const auto& message : kMessages)
    if (message.condition == condition) return message.text;
  return "Unprintable error";
}

Condition conditionForErrno(int error, Condition fallback) {
  switch (error) {
    case ENOENT: return Condition::fileNotFound;
    case ENOTDIR: return Condition::pathNotFound;
    case EACCES: case EPERM: case EROFS: case ETXTBSY: return Condition::permissionDenied;
    case EISDIR: return Condition::pathFileAccessError;
    case ENOSPC: case EDQUOT: case EFBIG: return Condition::diskFull;
    case EMFILE: case ENFILE: return Condition::tooManyFiles;
    case ENOMEDIUM: return Condition::diskNotReady;
    case EIO: return Condition::deviceIoError;
    case ENAMETOOLONG: case EINVAL: case EILSEQ: return Condition::badFileName;
    case ENOMEM: return Condition::outOfMemory;
    case EBUSY: return Condition::permissionDenied;
    case ENXIO: case ENODEV: return Condition::deviceUnavailable;
    case EMEDIUMTYPE: return Condition::diskMediaError;
    default: return fallback;
  }
}

void raiseErrno(Condition fallback) { throw ErrorCondition(conditionForErrno(errno, fallback)); }

}  // namespace vostra
