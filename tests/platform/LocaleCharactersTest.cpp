/*
 * Checks what a locale name alone tells about its encoding: UTF-8, something else, or no answer.
 */
#include "platform/screen/LocaleCharacters.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace vostra {
namespace {

TEST(LocaleCharacters, TheNameSaysWhetherTheCharactersAreUtf8) {
  struct Case {
    std::string_view name;
    std::optional<bool> utf8;
  };
  // A modifier after @ names no encoding: sr_RS.UTF-8@latin is still true, while de_DE@euro gives
  // nullopt.
  constexpr Case cases[] = {
      {"C.UTF-8", true},          {"C.utf8", true},         {"de_DE.UTF-8", true},
      {"sr_RS.UTF-8@latin", true}, {"en_US.utf-8", true},    {"en_GB.ISO-8859-1", false},
      {"ja_JP.eucJP", false},      {"ru_RU.KOI8-R@x", false}, {"C", false},
      {"POSIX", false},            {"en_US", std::nullopt},  {"de_DE@euro", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8ByName(c.name), c.utf8) << c.name;
}

}  // namespace
}  // namespace vostra
