#include "platform/screen/TerminalRestore.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace vostra {
namespace {

// SIGQUIT is not among them: from outside it asks the program to end (Signals.h).
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t kSignalCount = std::size(kCrashSignals);

// What the handler needs, prepared beforehand: a signal handler may only use
// async-signal-safe calls (tcsetattr, write, sigaction, raise) and no allocation.
struct CrashState {
  volatile sig_atomic_t armed = 0;
  int modeFd = -1;
  termios mode{};
  int outputFd = -1;
  char reset[512] = {};
  std::size_t resetLength = 0;
  struct sigaction previous[kSignalCount] = {};
};
CrashState crash;


void onCrash(int signal, siginfo_t* info, void*) {
  int savedErrno = errno;
  if (crash.armed) {
    crash.armed = 0;
    ::tcsetattr(crash.modeFd, TCSANOW, &crash.mode);
    writeTerminal(crash.outputFd, std::string_view(crash.reset, crash.resetLength));
  }
  for (std::size_t i = 0; i < kSignalCount; ++i)
    if (kCrashSignals[i] == signal) ::sigaction(signal, &crash.previous[i], nullptr);
  // A fault repeats when the instruction runs again, now reaching the previous
  // handler (a sanitizer's report) or the default action. A signal that was sent
  // (abort, kill) is sent again; it stays blocked until this handler returns.
  if (info == nullptr || info->si_code <= 0) ::raise(signal);
  errno = savedErrno;
}

}  // namespace

void writeTerminal(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

SavedTerminalMode::SavedTerminalMode(int fd) : fd_(fd) {
  if (::tcgetattr(fd, &mode_) != 0)
    throw std::runtime_error(std::string("cannot read the terminal mode: ") + std::strerror(errno));
}

SavedTerminalMode::~SavedTerminalMode() { ::tcsetattr(fd_, TCSANOW, &mode_); }

CrashRestore::CrashRestore(int modeFd, const termios& mode, int outputFd,
                           std::string_view resetSequence) {
  if (crash.armed) throw std::logic_error("only one CrashRestore at a time");
  crash.modeFd = modeFd;
  crash.mode = mode;
  crash.outputFd = outputFd;
  crash.resetLength = std::min(resetSequence.size(), sizeof crash.reset);
  std::copy_n(resetSequence.data(), crash.resetLength, crash.reset);
  struct sigaction action {};
  action.sa_sigaction = onCrash;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kSignalCount; ++i)
    ::sigaction(kCrashSignals[i], &action, &crash.previous[i]);
  crash.armed = 1;
}

CrashRestore::~CrashRestore() {
  crash.armed = 0;
  for (std::size_t i = 0; i < kSignalCount; ++i)
    ::sigaction(kCrashSignals[i], &crash.previous[i], nullptr);
}

}  // namespace vostra
