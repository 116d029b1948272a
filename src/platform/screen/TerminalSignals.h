#pragma once
// The signals that concern the terminal itself: a resize (SIGWINCH), a stop request
// from outside (SIGTSTP; Ctrl+Z is an ordinary key in raw mode) and a continue
// (SIGCONT). The handlers only note the signal and write a byte to a self-pipe that the
// terminal's waits watch; the terminal acts on them (TtyTerminal: a stop gives the
// terminal back and stops, a continue takes it again and repaints in full), so the
// giving back never cuts into a paint half written.

#include <signal.h>

#include <cstdint>

#include "platform/base/FileDescriptor.h"

namespace vostra {

// What arrived since the last look.
struct TerminalEvents {
  bool stop = false;       // a stop request
  bool continued = false;  // a continue, after a stop seen or unseen (SIGSTOP)
  bool resized = false;
  bool any() const { return stop || continued || resized; }
};

class TerminalSignals {
 public:
  TerminalSignals();   // installs the handlers; one at a time
  ~TerminalSignals();  // the previous handlers return
  TerminalSignals(const TerminalSignals&) = delete;
  TerminalSignals& operator=(const TerminalSignals&) = delete;

  // Readable after any of the signals, until taken.
  int descriptor() const { return readEnd_.get(); }
  // What arrived since the last call; cheap when nothing did.
  TerminalEvents take();
  // How many continues have arrived since the handlers were installed; counted as they
  // arrive, before anything is taken.
  std::uint64_t continues() const;
  // Stops the process as a stop request does by default; returns once continued (at
  // once in an orphaned process group, whose stop requests the kernel discards).
  void stopNow();

 private:
  FileDescriptor readEnd_;
  FileDescriptor writeEnd_;
  struct sigaction previousResize_ {};
  struct sigaction previousStop_ {};
  struct sigaction previousContinue_ {};
};

}  // namespace vostra
