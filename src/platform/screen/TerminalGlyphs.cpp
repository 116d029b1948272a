#include "platform/screen/TerminalGlyphs.h"

#include "platform/screen/Cp437.h"

namespace vostra {
namespace {

Glyph utf8Glyph(char32_t character) {
  Glyph glyph;
  auto put = [&](unsigned value) { glyph.bytes[glyph.length++] = static_cast<char>(value); };
  if (character < 0x80) {
    put(character);
  } else if (character < 0x800) {
    put(0xC0 | (character >> 6));
    put(0x80 | (character & 0x3F));
  } else {  // the page's glyphs all lie in the Basic Multilingual Plane
    // Three bytes fill Glyph::bytes: U+2500 becomes E2 94 80.
    put(0xE0 | (character >> 12));
    put(0x80 | ((character >> 6) & 0x3F));
    put(0x80 | (character & 0x3F));
  }
  return glyph;
}

Glyph byteGlyph(char byte, bool lineDrawing) {
  Glyph glyph;
  glyph.bytes[0] = byte;
  glyph.length = 1;
  glyph.lineDrawing = lineDrawing;
  return glyph;
}

// The terminal's character for each VT100 line letter; 0 where it has none.
std::array<char, 128> lineCharacterMap(std::string_view acsc) {
  std::array<char, 128> map{};
  // A last letter without a partner is skipped, and a letter named twice keeps its later
  // character. An empty acsc leaves the map all zero, so narrow falls back for every code.
  for (std::size_t i = 0; i + 1 < acsc.size(); i += 2) {
    auto letter = static_cast<unsigned char>(acsc[i]);
    if (letter < map.size() && acsc[i + 1] != '\0') map[letter] = acsc[i + 1];
  }
  return map;
}

}  // namespace

TerminalGlyphs TerminalGlyphs::unicode() {
  TerminalGlyphs glyphs;
  for (int code = 0; code < 256; ++code)
    glyphs.glyphs_[code] = utf8Glyph(cp437::toUnicode(static_cast<std::uint8_t>(code)));
  return glyphs;
}

TerminalGlyphs TerminalGlyphs::narrow(std::string_view lineCharacters) {
  const std::array<char, 128> map = lineCharacterMap(lineCharacters);
  TerminalGlyphs glyphs;
  for (int code = 0; code < 256; ++code) {
    const auto cp = static_cast<std::uint8_t>(code);
    // Codes 32 to 126 skip the line-drawing lookup.
    const bool ascii = code >= 32 && code < 127;
    const auto letter = ascii ? std::nullopt : cp437::lineDrawingLetter(cp);
    if (letter && map[static_cast<unsigned char>(*letter)] != '\0')
      glyphs.glyphs_[code] = byteGlyph(map[static_cast<unsigned char>(*letter)], true);
    else
      glyphs.glyphs_[code] = byteGlyph(cp437::asciiFallback(cp), false);
  }
  return glyphs;
}

}  // namespace vostra
