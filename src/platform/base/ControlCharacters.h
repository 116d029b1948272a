#pragma once
// The control characters that the program, the simulator, the tests and the benchmarks
// speak of by name: command framing, line ends, flow control and the keyboard's Esc.

namespace vostra {

inline constexpr char kStx = 0x02;   // starts a printer command
inline constexpr char kBs = 0x08;    // backspace, in the text fields
inline constexpr char kLf = 0x0A;
inline constexpr char kCr = 0x0D;    // ends a printer command and a reply line
inline constexpr char kXon = 0x11;   // the printer takes bytes again
inline constexpr char kXoff = 0x13;  // the printer stops taking bytes
inline constexpr char kEsc = 0x1B;

}  // namespace vostra
