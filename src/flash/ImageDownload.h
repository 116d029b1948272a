#pragma once
// Image download: a ".PCX" or ".IMG" host file goes to the printer unchanged after a
// header that names it, stored under the file's base name.

#include <string_view>

#include "flash/FlashSession.h"

namespace vostra {

// Items 2 and 3 of the download menu: a host file ending in `extension` (".PCX" or
// ".IMG"), stored as an image of `typeLetter` ("P"/"p" PCX, "I"/"i" IMG).
void downloadImage(const FlashSession& session, std::string_view extension,
                   std::string_view typeLetter);

}  // namespace vostra
