/*
 * Forks a child whose output and error go to two pipes, and gathers both in one poll loop until
 * both close or the deadline passes. Reading them together keeps the child from blocking on one
 * full pipe while the parent waits on the other. The child is reaped last.
 */
#include "CapturedRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "platform/base/FileDescriptor.h"

namespace vostra::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Reads what is waiting on `fd` into `text`; false (and closes it) at its end.
void readInto(FileDescriptor& fd, std::string& text) {
  char buffer[4096];
  ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
  if (n > 0)
    text.append(buffer, static_cast<std::size_t>(n));
  else
    fd.reset();
}

}  // namespace

CapturedRun runCaptured(const std::string& program, const std::vector<std::string>& arguments, milliseconds timeout) {
  int out[2], err[2];
  // The copies dup2 makes lose the close-on-exec flag, so the program inherits just descriptors 0
  // to 2 from these pipes.
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  std::vector<std::string> args{program};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // These pointers reach into `args`, which must not change before execv.
  for (auto& argument : args) argv.push_back(argument.data());
  argv.push_back(nullptr);

  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    ::setsid();  // no controlling terminal
    ::execv(argv[0], argv.data());
    // Reached only when execv fails; _exit skips the parent's atexit handlers and stdio buffers
    // copied by fork.
    _exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  FileDescriptor outFd(out[0]), errFd(err[0]);
  CapturedRun run;
  const auto deadline = Clock::now() + timeout;
  while ((outFd || errFd) && Clock::now() < deadline) {
    pollfd fds[2] = {{outFd.get(), POLLIN, 0}, {errFd.get(), POLLIN, 0}};
    if (::poll(fds, 2, 50) <= 0) continue;
    // Any event counts: a closed pipe may report POLLHUP without POLLIN, and the read then finds
    // the end.
    if (fds[0].revents) readInto(outFd, run.out);
    if (fds[1].revents) readInto(errFd, run.err);
  }
  if (outFd || errFd) ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.status = ExitStatus::fromWaitStatus(status);
  return run;
}

}  // namespace vostra::e2e
