#pragma once
// The seeded random byte stream that the soak sends and the floor benchmark measures
// common tools with: the same bytes for the same size and seed.

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

namespace vostra::bench {

inline std::string randomStream(std::size_t size, std::uint64_t seed = 7316) {
  std::mt19937_64 generator(seed);
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; i += 8) {
    std::uint64_t word = generator();
    for (std::size_t j = i; j < std::min(size, i + 8); ++j, word >>= 8) bytes[j] = static_cast<char>(word & 0xFF);
  }
  return bytes;
}

}  // namespace vostra::bench
