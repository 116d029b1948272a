/*
 * Gives a failure its number and its words. conditionForErrno turns a system errno into a
 * condition number, an ErrorCondition carries such a number with a source location, and what()
 * looks up the text only when asked. Each number the errno switch spells out has an entry in the
 * message table.
 */
#include "platform/ErrorCondition.h"

#include <cerrno>
#include <utility>

namespace vostra {
namespace {

struct Message {
  int number;
  std::string_view text;
};

// The texts need to stay string literals: what() returns data() as a C string, and a string_view
// alone does not promise the closing null.
constexpr Message kMessages[] = {
    {5, "Illegal function call"},   {7, "Out of memory"},
    {14, "Out of string space"},    {24, "Device timeout"},
    {25, "Device fault"},           {52, "Bad file name or number"},
    {53, "File not found"},         {54, "Bad file mode"},
    {55, "File already open"},      {57, "Device I/O error"},
    {61, "Disk full"},              {62, "Input past end of file"},
    {64, "Bad file name"},          {67, "Too many files"},
    {68, "Device unavailable"},     {69, "Communication-buffer overflow"},
    {70, "Permission denied"},      {71, "Disk not ready"},
    {72, "Disk-media error"},       {75, "Path/File access error"},
    {76, "Path not found"},
};

}  // namespace

ErrorCondition::ErrorCondition(int number, std::source_location where)
    : number_(number), where_(where) {}

const char* ErrorCondition::what() const noexcept { return conditionMessage(number_).data(); }

std::string ErrorCondition::place() const {
  return std::string(where_.function_name()) + " (" + where_.file_name() + ":" +
         std::to_string(where_.line()) + ")";
}

std::string_view conditionMessage(int number) {
  for (const auto& message : kMessages)
    if (message.number == number) return message.text;
  // A number without an entry, such as 60, ends here instead of failing.
  return "Unprintable error";
}

// Several errno values share one number: ENOSPC, EDQUOT and EFBIG all give 61, "Disk full". An
// errno not listed returns the caller's `fallback` unchanged.
int conditionForErrno(int error, int fallback) {
  switch (error) {
    case ENOENT: return 53;
    case ENOTDIR: return 76;
    case EACCES: case EPERM: case EROFS: case ETXTBSY: return 70;
    case EISDIR: return 75;
    case ENOSPC: case EDQUOT: case EFBIG: return 61;
    case EMFILE: case ENFILE: return 67;
    case ENOMEDIUM: return 71;
    case EIO: return 57;
    case ENAMETOOLONG: case EINVAL: case EILSEQ: return 64;
    case ENOMEM: return 7;
    case EBUSY: return 70;
    case ENXIO: case ENODEV: return 68;
    case EMEDIUMTYPE: return 72;
    default: return fallback;
  }
}

}  // namespace vostra
