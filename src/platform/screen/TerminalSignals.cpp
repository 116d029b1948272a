#include "platform/screen/TerminalSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace vostra {
namespace {

// What the handlers need, prepared beforehand: no allocation in a handler.
struct HandoverState {
  volatile sig_atomic_t changed = 0;     // a full repaint is due
  volatile sig_atomic_t wakeFd = -1;     // the self-pipe's write end
  volatile sig_atomic_t away = 0;        // the terminal was given back at a stop
  int modeFd = -1;
  termios saved{};
  termios raw{};
  int outputFd = -1;
  char leaving[512] = {};
  std::size_t leavingLength = 0;
  char entering[512] = {};
  std::size_t enteringLength = 0;
};
HandoverState state;

void writeAll(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    ssize_t written = ::write(fd, bytes, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
}

void noteChange() {
  state.changed = 1;
  if (int fd = state.wakeFd; fd >= 0) {
    char byte = 1;
    [[maybe_unused]] auto written = ::write(fd, &byte, 1);
  }
}

void takeBack() {
  ::tcsetattr(state.modeFd, TCSANOW, &state.raw);
  if (state.away) writeAll(state.outputFd, state.entering, state.enteringLength);
  state.away = 0;
}

void onResize(int) {
  const int savedErrno = errno;
  noteChange();
  errno = savedErrno;
}

void onContinue(int) {
  const int savedErrno = errno;
  takeBack();
  noteChange();
  errno = savedErrno;
}

void installStopHandler();

// Leaves the terminal, stops by the default action, and takes the terminal back when
// continued. SIGCONT and SIGWINCH wait meanwhile (the handler's mask): the continue's
// own handler then finds the terminal taken back already. In an orphaned process group
// the kernel discards the stop and raise returns at once: the same return.
void onStop(int) {
  const int savedErrno = errno;
  state.away = 1;
  writeAll(state.outputFd, state.leaving, state.leavingLength);
  ::tcsetattr(state.modeFd, TCSANOW, &state.saved);
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  ::sigaction(SIGTSTP, &byDefault, nullptr);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  ::raise(SIGTSTP);
  ::sigprocmask(SIG_BLOCK, &stop, nullptr);
  installStopHandler();
  takeBack();
  noteChange();
  errno = savedErrno;
}

struct sigaction actionFor(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  return action;
}

void installStopHandler() {
  struct sigaction action = actionFor(onStop);
  sigaddset(&action.sa_mask, SIGCONT);
  sigaddset(&action.sa_mask, SIGWINCH);
  ::sigaction(SIGTSTP, &action, nullptr);
}

void copyInto(std::string_view bytes, char (&buffer)[512], std::size_t& length) {
  length = std::min(bytes.size(), sizeof buffer);
  std::copy_n(bytes.data(), length, buffer);
}

}  // namespace

TerminalSignals::TerminalSignals(const TerminalHandover& handover) {
  if (state.wakeFd >= 0) throw std::logic_error("only one TerminalSignals at a time");
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
    throw std::runtime_error(std::string("cannot create a pipe: ") + std::strerror(errno));
  readEnd_.reset(ends[0]);
  writeEnd_.reset(ends[1]);
  state.modeFd = handover.modeFd;
  state.saved = handover.saved;
  state.raw = handover.raw;
  state.outputFd = handover.outputFd;
  copyInto(handover.leaving, state.leaving, state.leavingLength);
  copyInto(handover.entering, state.entering, state.enteringLength);
  state.changed = 0;
  state.away = 0;
  state.wakeFd = writeEnd_.get();
  struct sigaction resize = actionFor(onResize);
  struct sigaction resume = actionFor(onContinue);
  ::sigaction(SIGWINCH, &resize, &previousResize_);
  ::sigaction(SIGCONT, &resume, &previousContinue_);
  ::sigaction(SIGTSTP, nullptr, &previousStop_);
  installStopHandler();
}

TerminalSignals::~TerminalSignals() {
  ::sigaction(SIGTSTP, &previousStop_, nullptr);
  ::sigaction(SIGCONT, &previousContinue_, nullptr);
  ::sigaction(SIGWINCH, &previousResize_, nullptr);
  state.wakeFd = -1;
}

bool TerminalSignals::take() {
  if (!state.changed) return false;
  state.changed = 0;
  char buffer[64];
  while (::read(readEnd_.get(), buffer, sizeof buffer) > 0) {
  }
  return true;
}

}  // namespace vostra
