/*
 * Checks the code page tables in four directions: code to Unicode, Unicode back to code, code to
 * line drawing letter, and code to an ASCII substitute. Loops over the codes prove the round trip
 * and the printable range, and short tables pin single values.
 */
#include "platform/screen/Cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace vostra {
namespace {

TEST(Cp437, BoxDrawingCodesShowTheirLines) {
  struct Case {
    int code;
    char32_t glyph;
  };
  constexpr Case cases[] = {
      {179, U'│'}, {182, U'╢'}, {186, U'║'}, {187, U'╗'}, {188, U'╝'}, {196, U'─'},
      {199, U'╟'}, {200, U'╚'}, {201, U'╔'}, {205, U'═'}, {207, U'╧'}, {209, U'╤'},
  };
  for (const auto& c : cases)
    EXPECT_EQ(cp437::toUnicode(static_cast<std::uint8_t>(c.code)), c.glyph) << c.code;
}

TEST(Cp437, ControlRangeShowsPicturesAndZeroIsBlank) {
  struct Case {
    int code;
    char32_t glyph;
  };
  // Codes below 32 give pictures and do not act as controls: 10 is a glyph, not a line feed. 255
  // is the no-break space, which keeps it apart from 32 in the reverse lookup.
  constexpr Case cases[] = {
      {0, U' '},   {1, U'☺'},  {2, U'☻'},  {3, U'♥'},  {7, U'•'},   {8, U'◘'},  {10, U'◙'},
      {13, U'♪'}, {24, U'↑'}, {27, U'←'}, {31, U'▼'}, {127, U'⌂'}, {'A', U'A'}, {130, U'é'},
      {225, U'ß'}, {255, U'\u00A0'},
  };
  for (const auto& c : cases)
    EXPECT_EQ(cp437::toUnicode(static_cast<std::uint8_t>(c.code)), c.glyph) << c.code;
}

TEST(Cp437, ReverseLookupRoundTripsEveryCodeButZero) {
  std::set<char32_t> glyphs;
  // Code 0 is left out because it shows the same blank as 32, and a blank can lead back to only
  // one code.
  for (int code = 1; code < 256; ++code) {
    char32_t glyph = cp437::toUnicode(static_cast<std::uint8_t>(code));
    glyphs.insert(glyph);
    EXPECT_EQ(cp437::fromUnicode(glyph), code) << code;
  }
  EXPECT_EQ(glyphs.size(), 255u) << "every code has its own glyph";
  EXPECT_EQ(cp437::fromUnicode(U' '), 32) << "a blank is a space, not code 0";
}

TEST(Cp437, CharactersOutsideThePageHaveNoCode) {
  // The lookup takes code points, not bytes: 0x80 is a control character in Unicode and has no
  // code, although 128 is a code of the page.
  for (char32_t character : {U'€', U'ł', U'漢', U'\u00AD', U'\U0001F600', char32_t{0x80}})
    EXPECT_FALSE(cp437::fromUnicode(character).has_value()) << static_cast<unsigned>(character);
}

TEST(Cp437, LineDrawingLettersFollowTheShapeOfTheLine) {
  struct Case {
    int code;
    char letter;
  };
  // Single and double strokes share a letter: 179 and 186 both give x, 201 and 218 both give l.
  constexpr Case cases[] = {
      {179, 'x'}, {186, 'x'}, {196, 'q'}, {205, 'q'}, {201, 'l'}, {218, 'l'}, {187, 'k'},
      {200, 'm'}, {188, 'j'}, {199, 't'}, {182, 'u'}, {209, 'w'}, {207, 'v'}, {197, 'n'},
      {177, 'a'}, {219, '0'}, {248, 'f'},
  };
  for (const auto& c : cases)
    EXPECT_EQ(cp437::lineDrawingLetter(static_cast<std::uint8_t>(c.code)), c.letter) << c.code;
  EXPECT_FALSE(cp437::lineDrawingLetter('A').has_value());
  EXPECT_FALSE(cp437::lineDrawingLetter(130).has_value());
}

TEST(Cp437, AsciiFallbackIsAlwaysPrintableAscii) {
  // Code 127 is outside the printable range, so it needs a substitute just as the codes below 32
  // do.
  for (int code = 0; code < 256; ++code) {
    char c = cp437::asciiFallback(static_cast<std::uint8_t>(code));
    EXPECT_TRUE(c >= 32 && c <= 126) << code;
    if (code >= 32 && code <= 126) {
      EXPECT_EQ(c, code);
    }
  }
  struct Case {
    int code;
    char fallback;
  };
  constexpr Case cases[] = {{179, '|'}, {186, '|'}, {196, '-'}, {205, '-'}, {201, '+'},
                            {209, '+'}, {178, '#'}, {219, '#'}, {130, 'e'}, {154, 'U'},
                            {0, ' '},   {24, '^'},  {255, ' '}};
  for (const auto& c : cases)
    EXPECT_EQ(cp437::asciiFallback(static_cast<std::uint8_t>(c.code)), c.fallback) << c.code;
}

}  // namespace
}  // namespace vostra
