#pragma once
// Code page 437, the character set of the console's cells, and its Unicode forms.

#include <cstdint>
#include <optional>

namespace vostra::cp437 {

// The Unicode character that shows `code`: 0 is a blank, 1 to 31 and 127 are the
// page's graphic characters (smiley, card suits, arrows, house), 32 to 126 are ASCII.
char32_t toUnicode(std::uint8_t code);

// The code whose glyph is `character`, if the page has one. A blank gives 32 (never 0).
std::optional<std::uint8_t> fromUnicode(char32_t character);

// The VT100 alternate-character-set letter (the one terminfo's acsc maps to a
// terminal's own character) that draws `code` as a line, corner, tee, shade or symbol;
// double lines fall back to single ones. Empty for codes without such a form.
std::optional<char> lineDrawingLetter(std::uint8_t code);

// A printable ASCII character that stands for `code` on a terminal without any of the
// page's glyphs: ASCII as itself, lines as - | +, shades and blocks as #, letters with
// accents as the bare letter, anything else as ?.
char asciiFallback(std::uint8_t code);

}  // namespace vostra::cp437
