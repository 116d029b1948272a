#pragma once
// Whether the terminal's characters are UTF-8: glyphs are drawn and keys decoded by it.
// The environment's locale name says so without loading a locale, where it names its
// character set ("de_DE.UTF-8", "C.utf8", "en_GB.ISO-8859-1"), as nearly every one
// does; a name that does not is loaded and asked.

#include <optional>
#include <string_view>

namespace vostra {

// What the character set part of `name` (after the '.', before any '@') says: UTF-8
// or not; empty when the name has no such part. "C" and "POSIX" are ASCII.
std::optional<bool> utf8ByName(std::string_view name);

// The locale of the character set: LC_ALL, else LC_CTYPE, else LANG, as setlocale
// takes them; a name that does not tell is loaded (setlocale) and its codeset asked.
bool utf8Locale();

}  // namespace vostra
