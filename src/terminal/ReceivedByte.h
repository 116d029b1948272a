#pragma once
// How one received byte appears in terminal mode's panel and in the data log.

#include <cstdint>
#include <string>

namespace vostra {

// Bytes per panel row and body rows of the panel (rows 9 to 21).
inline constexpr int kBytesPerRow = 18;
inline constexpr int kPanelTop = 9;
inline constexpr int kPanelBottom = 21;

// Two upper-case hexadecimal digits: "0D", "41", "FF".
std::string hexText(std::uint8_t byte);
// The byte itself when printable (32 to 126), else a space.
char shownCharacter(std::uint8_t byte);

// Screen columns of the byte at place `rowFill` (0 to 17) of a panel row.
inline constexpr int hexColumn(int rowFill) { return 4 + 3 * rowFill; }
inline constexpr int characterColumn(int rowFill) { return 61 + rowFill; }

}  // namespace vostra
