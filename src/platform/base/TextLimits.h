#pragma once
// The longest text the program holds: a count is a signed 16-bit number. Reads beyond
// it fail, and a host file must fit in one to be downloaded.

namespace vostra {

inline constexpr int kLongestText = 32767;

}  // namespace vostra
