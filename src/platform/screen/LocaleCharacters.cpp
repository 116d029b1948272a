/*
 * Reads the character set from the locale's name where it has one, and otherwise sets the
 * process's LC_CTYPE from the environment and asks the C library.
 */
#include "platform/screen/LocaleCharacters.h"

#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <string>

namespace vostra {
namespace {

// The first of the variables that is set and not empty, as setlocale looks them up.
std::string_view localeName() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"})
    if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') return value;
  return "C";
}

bool isUtf8Name(std::string_view codeset) {
  std::string letters;
  for (char c : codeset)
    if (c != '-' && c != '_') letters += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return letters == "UTF8";
}

}  // namespace

std::optional<bool> utf8ByName(std::string_view name) {
  if (name == "C" || name == "POSIX") return false;
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  std::string_view codeset = name.substr(dot + 1);
  // With no '@', find gives npos and the whole rest stays; "ISO-8859-15@euro" becomes
  // "ISO-8859-15".
  codeset = codeset.substr(0, codeset.find('@'));
  return isUtf8Name(codeset);
}

bool utf8Locale() {
  if (auto named = utf8ByName(localeName())) return *named;
  // Needed before nl_langinfo, which reports the current locale: "C" until a program sets another.
  std::setlocale(LC_CTYPE, "");
  return std::string_view(nl_langinfo(CODESET)) == "UTF-8";
}

}  // namespace vostra
