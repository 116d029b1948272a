#pragma once
// SIGWINCH and SIGCONT through a self-pipe: the handler only notes the signal and
// writes a byte, and the terminal's wait watches the pipe, so a resize wakes the program
// at once. After a stop the terminal may show anything (a shell, curses' own last
// picture): a continue, and the return of curses' SIGTSTP handler, count as a resize,
// and the screen is painted again in full.

#include <signal.h>

#include "platform/base/FileDescriptor.h"

namespace vostra {

class ResizeSignal {
 public:
  ResizeSignal();   // installs the handler; the previous one returns on destruction
  ~ResizeSignal();
  ResizeSignal(const ResizeSignal&) = delete;
  ResizeSignal& operator=(const ResizeSignal&) = delete;

  // Readable after a resize or a continue, until taken.
  int descriptor() const { return readEnd_.get(); }
  // True once for any number of them since the last call; cheap when there were none.
  bool take();

 private:
  FileDescriptor readEnd_;
  FileDescriptor writeEnd_;
  struct sigaction previous_ {};
  struct sigaction previousContinue_ {};
  struct sigaction previousStop_ {};
};

}  // namespace vostra
