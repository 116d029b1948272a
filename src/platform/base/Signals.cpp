#include "platform/base/Signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <initializer_list>

namespace vostra {
namespace {

volatile std::sig_atomic_t requestedSignal = 0;
int wakePipe[2] = {-1, -1};

void onTermination(int signal) {
  requestedSignal = signal;
  if (wakePipe[1] >= 0) {
    char byte = 1;
    [[maybe_unused]] auto written = ::write(wakePipe[1], &byte, 1);
  }
}

}  // namespace

void installTerminationSignals() {
  if (wakePipe[0] < 0 && ::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe[0] = wakePipe[1] = -1;
  struct sigaction action {};
  action.sa_handler = onTermination;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM})
    ::sigaction(signal, &action, nullptr);
  // A write to a pipe without reader, or past the file size limit, then fails with
  // EPIPE or EFBIG, which the program handles as a condition (EFBIG as a full disk),
  // instead of killing it with the terminal raw and LOG.DAT cut short.
  for (int signal : {SIGPIPE, SIGXFSZ}) ::signal(signal, SIG_IGN);
}

bool terminationRequested() { return requestedSignal != 0; }
int terminationSignal() { return requestedSignal; }
int terminationWakeDescriptor() { return wakePipe[0]; }

void checkTermination() {
  if (requestedSignal != 0) throw ProgramExit{128 + requestedSignal};
}

}  // namespace vostra
