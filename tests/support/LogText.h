#pragma once
// Expected LOG.DAT text, written out independently of the program's own formatter.

#include <cstdio>
#include <string>
#include <string_view>

namespace vostra {

// " 41 42 ..." for the bytes of `text`: the hexadecimal part of a data row.
inline std::string logEntries(std::string_view text) {
  std::string line;
  for (char c : text) {
    char entry[4];
    std::snprintf(entry, sizeof entry, " %02X", static_cast<unsigned char>(c));
    line += entry;
  }
  return line;
}

}  // namespace vostra
