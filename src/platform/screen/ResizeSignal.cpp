#include "platform/screen/ResizeSignal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace vostra {
namespace {

// The handler's view of the one ResizeSignal: a flag and the pipe's write end.
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t wakeDescriptor = -1;

void onResize(int) {
  int savedErrno = errno;
  resized = 1;
  if (int fd = wakeDescriptor; fd >= 0) {
    char byte = 1;
    [[maybe_unused]] auto written = ::write(fd, &byte, 1);
  }
  errno = savedErrno;
}

// The stop handler that was there before (curses' own: it gives the terminal back,
// stops, and on its return paints what curses last drew itself, which is not what the
// program painted); it runs first, then the screen is marked for a full repaint.
void (*previousStopHandler)(int) = nullptr;

void onStop(int signal) {
  if (auto previous = previousStopHandler) previous(signal);
  onResize(signal);
}

// Chains onStop in front of a stop handler that is a function; a default or ignored
// stop stays as it is (a default stop ends with SIGCONT, which repaints too).
void chainStopHandler(struct sigaction& previous) {
  ::sigaction(SIGTSTP, nullptr, &previous);
  if ((previous.sa_flags & SA_SIGINFO) || previous.sa_handler == SIG_DFL || previous.sa_handler == SIG_IGN) return;
  previousStopHandler = previous.sa_handler;
  struct sigaction action = previous;
  action.sa_handler = onStop;
  ::sigaction(SIGTSTP, &action, nullptr);
}

}  // namespace

ResizeSignal::ResizeSignal() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
    throw std::runtime_error(std::string("cannot create a pipe: ") + std::strerror(errno));
  readEnd_.reset(ends[0]);
  writeEnd_.reset(ends[1]);
  wakeDescriptor = writeEnd_.get();
  resized = 0;
  struct sigaction action {};
  action.sa_handler = onResize;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGWINCH, &action, &previous_);
  ::sigaction(SIGCONT, &action, &previousContinue_);
  chainStopHandler(previousStop_);
}

ResizeSignal::~ResizeSignal() {
  ::sigaction(SIGWINCH, &previous_, nullptr);
  ::sigaction(SIGCONT, &previousContinue_, nullptr);
  if (previousStopHandler) ::sigaction(SIGTSTP, &previousStop_, nullptr);
  previousStopHandler = nullptr;
  wakeDescriptor = -1;
}

bool ResizeSignal::take() {
  if (!resized) return false;
  resized = 0;
  char buffer[64];
  while (::read(readEnd_.get(), buffer, sizeof buffer) > 0) {
  }
  return true;
}

}  // namespace vostra
