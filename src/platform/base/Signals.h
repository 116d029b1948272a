#pragma once
// Termination requests from outside (SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2,
// SIGALRM). The handler only sets a flag and writes to a self-pipe; every wait watches
// the pipe, and the main thread unwinds through ProgramExit so that files are closed and
// the terminal restored. SIGPIPE and SIGXFSZ are ignored: the write fails instead.

namespace vostra {

// Thrown to end the process with `status` after every guard has run.
struct ProgramExit {
  int status = 0;
};

void installTerminationSignals();
bool terminationRequested();
int terminationSignal();
// Readable once a termination was requested; -1 before installTerminationSignals.
int terminationWakeDescriptor();
// Throws ProgramExit (status 128 + signal) when a termination was requested.
void checkTermination();

}  // namespace vostra
