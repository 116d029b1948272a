#pragma once
// The signals that concern the terminal itself: a resize (SIGWINCH), a stop request
// from outside (SIGTSTP; Ctrl+Z is an ordinary key in raw mode) and a continue
// (SIGCONT).
//
// A stop request leaves the terminal as on exit (the leaving bytes: attributes off,
// cursor normal, the normal screen; the saved line mode), stops the process, and on
// continue takes the terminal back (the raw line mode, the entering bytes). A continue
// after a stop the program could not see (SIGSTOP) sets the raw mode again too. Both,
// and a resize, make the terminal readable through a self-pipe that the waits watch, so
// that the picture is painted again in full at once.
//
// The handlers use only async-signal-safe calls (tcsetattr, write, sigaction,
// sigprocmask, raise) on buffers prepared here. One at a time.

#include <signal.h>
#include <termios.h>

#include <string_view>

#include "platform/base/FileDescriptor.h"

namespace vostra {

struct TerminalHandover {
  int modeFd = -1;     // whose line mode changes
  termios saved{};     // the mode the program found
  termios raw{};       // the program's own
  int outputFd = -1;   // where the bytes go
  std::string_view leaving;   // at a stop
  std::string_view entering;  // at the return
};

class TerminalSignals {
 public:
  explicit TerminalSignals(const TerminalHandover& handover);  // installs the handlers
  ~TerminalSignals();  // the previous handlers return
  TerminalSignals(const TerminalSignals&) = delete;
  TerminalSignals& operator=(const TerminalSignals&) = delete;

  // Readable after a resize or a continue, until taken.
  int descriptor() const { return readEnd_.get(); }
  // True once for any number of them since the last call; cheap when there were none.
  bool take();

 private:
  FileDescriptor readEnd_;
  FileDescriptor writeEnd_;
  struct sigaction previousResize_ {};
  struct sigaction previousStop_ {};
  struct sigaction previousContinue_ {};
};

}  // namespace vostra
