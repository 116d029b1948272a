#pragma once
// How a terminal shows each code page 437 code. In a UTF-8 locale every code is its
// Unicode character. Elsewhere the terminal has only bytes of its own character set:
// lines, corners, shades and a few symbols come from its line-drawing set (terminfo's
// acsc names the terminal's character for each VT100 line letter), and every other
// code, or any code the set has no character for, is a printable ASCII stand-in.

#include <array>
#include <cstdint>
#include <string_view>

namespace vostra {

struct Glyph {
  std::array<char, 3> bytes{};
  std::uint8_t length = 0;
  bool lineDrawing = false;  // written while the line-drawing set is switched in

  std::string_view text() const { return {bytes.data(), length}; }
};

class TerminalGlyphs {
 public:
  static TerminalGlyphs unicode();
  // `lineCharacters` is the terminal's acsc: pairs of a VT100 letter and the character
  // the terminal draws it with; empty when it has no line-drawing set to switch in.
  static TerminalGlyphs narrow(std::string_view lineCharacters);

  const Glyph& operator[](std::uint8_t code) const { return glyphs_[code]; }

 private:
  std::array<Glyph, 256> glyphs_{};
};

}  // namespace vostra
