#pragma once
// Guards that put the terminal back the way the program found it: the saved line
// mode on every normal way out, and the mode plus a reset sequence when the process
// dies of a crash signal, where no destructor runs; and the one way bytes are written
// to the terminal.

#include <termios.h>

#include <string_view>

namespace vostra {

// Writes all of `bytes` to `fd`, retrying after a signal; gives up on an error. Only
// write(2): safe in a signal handler too.
void writeTerminal(int fd, std::string_view bytes);

// The terminal mode of `fd` when constructed, set again on destruction. Throws
// std::runtime_error when `fd` is not a terminal.
class SavedTerminalMode {
 public:
  explicit SavedTerminalMode(int fd);
  ~SavedTerminalMode();
  SavedTerminalMode(const SavedTerminalMode&) = delete;
  SavedTerminalMode& operator=(const SavedTerminalMode&) = delete;

  int descriptor() const { return fd_; }
  const termios& mode() const { return mode_; }

 private:
  int fd_;
  termios mode_{};
};

// While alive: SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT first set `mode`
// on `modeFd` again and write `resetSequence` to `outputFd` (attributes off, cursor shown, the
// normal screen back), then take the course they would have taken without it, so
// that sanitizer reports and core dumps still happen. One at a time.
class CrashRestore {
 public:
  CrashRestore(int modeFd, const termios& mode, int outputFd, std::string_view resetSequence);
  ~CrashRestore();
  CrashRestore(const CrashRestore&) = delete;
  CrashRestore& operator=(const CrashRestore&) = delete;
};

}  // namespace vostra
