#pragma once
// The terminal in the program's hands for as long as this lives: its own raw line mode
// and the entering bytes (the alternate screen) at the start, the leaving bytes
// (attributes off, cursor normal, the normal screen) at the end, and both in between
// around a stop. The line mode the program found is put back by a SavedTerminalMode
// that outlives this.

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

  // For a stop: the leaving bytes, then the line mode `found`.
  void giveBack(const termios& found);
  // After it: the raw line mode, then the entering bytes.
  void takeBack();
  // The raw line mode again, after a stop the program did not see.
  void setRawMode();

 private:
  int modeFd_;
  termios raw_;
  int outputFd_;
  std::string entering_;
  std::string leaving_;
};

}  // namespace vostra
