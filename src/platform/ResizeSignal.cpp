/*
 * Turns SIGWINCH into a flag that take() consumes and a pipe byte that can wake a sleeping wait;
 * the constructor connects the handler to the pipe, and the destructor restores the previous
 * action before disconnecting it.
 */
#include "platform/ResizeSignal.h"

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
  // write may change errno, and the interrupted code may be about to read it.
  int savedErrno = errno;
  resized = 1;
  if (int fd = wakeDescriptor; fd >= 0) {
    char byte = 1;
    [[maybe_unused]] auto written = ::write(fd, &byte, 1);
  }
  errno = savedErrno;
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
}

ResizeSignal::~ResizeSignal() {
  ::sigaction(SIGWINCH, &previous_, nullptr);
  wakeDescriptor = -1;
}

bool ResizeSignal::take() {
  if (!resized) return false;
  // Cleared before the pipe is emptied, so a signal landing in between sets the flag again for the
  // next take().
  resized = 0;
  char buffer[64];
  while (::read(readEnd_.get(), buffer, sizeof buffer) > 0) {
  }
  return true;
}

}  // namespace vostra
