/*
 * Turns one received byte into its two display forms, by digit lookup and a range check, keeping
 * no state.
 */
#include "terminal/ReceivedByte.h"

namespace vostra {

std::string hexText(std::uint8_t byte) {
  constexpr char digits[] = "0123456789ABCDEF";
  return std::string{digits[byte >> 4], digits[byte & 0x0F]};
}

char shownCharacter(std::uint8_t byte) {
  return byte >= 32 && byte <= 126 ? static_cast<char>(byte) : ' ';
}

}  // namespace vostra
