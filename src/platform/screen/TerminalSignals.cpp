/*
 * Turns SIGTSTP, SIGCONT and SIGWINCH into flags that ordinary code collects later. Each handler
 * sets its flag and writes a byte to a pipe, which wakes a poll on the read end; take() then
 * empties the pipe and hands over the flags. The handlers reach this state through file-level
 * variables, so one object can exist at a time.
 */
#include "platform/screen/TerminalSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace vostra {
namespace {

// The handlers' view of the one TerminalSignals: a flag a signal and the pipe.
volatile sig_atomic_t stopNoted = 0;
volatile sig_atomic_t continueNoted = 0;
volatile sig_atomic_t resizeNoted = 0;
volatile sig_atomic_t continueCount = 0;
volatile sig_atomic_t wakeDescriptor = -1;

void note(volatile sig_atomic_t& flag) {
  const int savedErrno = errno;
  flag = 1;
  if (int fd = wakeDescriptor; fd >= 0) {
    char byte = 1;
    // The result is ignored: when the non-blocking pipe is full, the read end is readable already.
    [[maybe_unused]] auto written = ::write(fd, &byte, 1);
  }
  errno = savedErrno;
}

void onStop(int) { note(stopNoted); }
void onContinue(int) {
  continueCount = continueCount + 1;
  note(continueNoted);
}
void onResize(int) { note(resizeNoted); }

void install(int signal, void (*handler)(int), struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, previous);
}

bool taken(volatile sig_atomic_t& flag) {
  if (!flag) return false;
  flag = 0;
  return true;
}

}  // namespace

TerminalSignals::TerminalSignals() {
  if (wakeDescriptor >= 0) throw std::logic_error("only one TerminalSignals at a time");
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
    throw std::runtime_error(std::string("cannot create a pipe: ") + std::strerror(errno));
  readEnd_.reset(ends[0]);
  writeEnd_.reset(ends[1]);
  stopNoted = 0;
  continueNoted = 0;
  resizeNoted = 0;
  continueCount = 0;
  // Set before the handlers go in, so the first signal already finds the pipe.
  wakeDescriptor = writeEnd_.get();
  install(SIGWINCH, onResize, &previousResize_);
  install(SIGCONT, onContinue, &previousContinue_);
  install(SIGTSTP, onStop, &previousStop_);
}

TerminalSignals::~TerminalSignals() {
  ::sigaction(SIGTSTP, &previousStop_, nullptr);
  ::sigaction(SIGCONT, &previousContinue_, nullptr);
  ::sigaction(SIGWINCH, &previousResize_, nullptr);
  wakeDescriptor = -1;
}

TerminalEvents TerminalSignals::take() {
  if (!stopNoted && !continueNoted && !resizeNoted) return {};
  char buffer[64];
  // Emptied before the flags are cleared; the other way round, a signal landing between would keep
  // its flag but lose its wake-up byte.
  while (::read(readEnd_.get(), buffer, sizeof buffer) > 0) {
  }
  return {taken(stopNoted), taken(continueNoted), taken(resizeNoted)};
}

std::uint64_t TerminalSignals::continues() const {
  // Through unsigned, so a negative count is not sign-extended: -1 gives 4294967295.
  return static_cast<std::uint64_t>(static_cast<unsigned>(continueCount));
}

void TerminalSignals::stopNow() {
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  ::sigaction(SIGTSTP, &byDefault, nullptr);
  ::raise(SIGTSTP);
  // Passing nullptr keeps previousStop_ as the constructor saved it, for the destructor.
  install(SIGTSTP, onStop, nullptr);
  take();  // the continue that ended this stop
}

}  // namespace vostra
