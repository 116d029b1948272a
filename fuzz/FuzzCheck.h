#pragma once
// What a fuzz target uses to state an invariant: a broken one prints what broke and
// aborts, so that libFuzzer keeps the input that broke it as a crash.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <type_traits>

namespace vostra::fuzz {

[[noreturn]] inline void fail(std::string_view what, std::string_view detail = {}) {
  std::fprintf(stderr, "\nINVARIANT BROKEN: %.*s\n", static_cast<int>(what.size()), what.data());
  if (!detail.empty())
    std::fprintf(stderr, "  %.*s\n", static_cast<int>(detail.size()), detail.data());
  std::abort();
}

inline void check(bool holds, std::string_view what) {
  if (!holds) fail(what);
}

// `detail` is a text, or a function that makes it, called only when the invariant broke.
template <typename Detail>
void check(bool holds, std::string_view what, Detail&& detail) {
  if (holds) return;
  if constexpr (std::is_invocable_v<Detail>)
    fail(what, detail());
  else
    fail(what, detail);
}

// `bytes` with every byte outside printable ASCII as \xNN, for messages.
inline std::string printable(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      text += static_cast<char>(c);
    } else {
      text += "\\x";
      text += kHex[c >> 4];
      text += kHex[c & 0x0F];
    }
  }
  return text;
}

}  // namespace vostra::fuzz
