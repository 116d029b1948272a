#pragma once
// The terminal in the program's hands for as long as this lives: its own raw line mode
// and the entering bytes (the alternate screen) at the start, the leaving bytes
// (attributes off, cursor normal, the normal screen) at the end. The line mode the
// program found is put back by a SavedTerminalMode that outlives this.

#include <termios.h>

#include <string>
#include <string_view>

namespace vostra {

// `mode` made raw: every byte arrives as typed (Ctrl+C, Ctrl+Z, Ctrl+S and Ctrl+Q are
// keys, CR stays CR, no echo), one at a time without waiting, and output goes out
// untranslated (a byte 10 inside a cursor address stays 10).
termios rawLineMode(const termios& mode);

class ScreenTakeover {
 public:
  // Sets `raw` on `modeFd` and writes `entering` to `outputFd`.
  ScreenTakeover(int modeFd, const termios& raw, int outputFd, std::string entering, std::string leaving);
  ~ScreenTakeover();  // writes `leaving`
  ScreenTakeover(const ScreenTakeover&) = delete;
  ScreenTakeover& operator=(const ScreenTakeover&) = delete;

  const std::string& entering() const { return entering_; }
  const std::string& leaving() const { return leaving_; }

 private:
  int outputFd_;
  std::string entering_;
  std::string leaving_;
};

// Writes all of `bytes` to `fd`, retrying after a signal; gives up on an error.
void writeTerminal(int fd, std::string_view bytes);

}  // namespace vostra
