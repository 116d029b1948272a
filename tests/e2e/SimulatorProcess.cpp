/*
 * Runs the simulator as a child process with its standard output on a pipe. Both the constructor's
 * wait and stop() keep calling drain(), which takes the first line as the device path and collects
 * the rest. Once the child is reaped, status_ holds its result.
 */
#include "SimulatorProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace vostra::e2e {
namespace {

using Clock = std::chrono::steady_clock;

std::optional<ExitStatus> tryReap(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, WNOHANG) == pid) return ExitStatus::fromWaitStatus(status);
  return std::nullopt;
}

}  // namespace

bool SimulatorProcess::available() { return ::access(VOSTRA_SIM_PATH, X_OK) == 0; }

SimulatorProcess::SimulatorProcess(std::vector<std::string> arguments, milliseconds timeout) {
  int out[2];
  // Close-on-exec drops both pipe ends in the child; the copy dup2 makes on standard output lacks
  // the flag and survives.
  if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  arguments.insert(arguments.begin(), VOSTRA_SIM_PATH);
  // These pointers refer into `arguments`, so it must not change from here until execv.
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // The signal mask survives fork and exec; an inherited block on SIGTERM would make stop() wait
    // for SIGKILL.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    ::dup2(out[1], STDOUT_FILENO);
    ::execv(argv[0], argv.data());
    _exit(127);
  }
  ::close(out[1]);
  stdout_.reset(out[0]);
  ::fcntl(out[0], F_SETFL, ::fcntl(out[0], F_GETFL) | O_NONBLOCK);

  drainUntil({this}, [&] { return !devicePath_.empty() || !stdout_; }, timeout);
  if (devicePath_.empty()) {
    // A throwing constructor skips the destructor, so the child is ended here.
    stop();
    throw std::runtime_error("vostra-sim printed no device path");
  }
}

SimulatorProcess::~SimulatorProcess() { stop(); }

void SimulatorProcess::drain() {
  char buffer[4096];
  while (stdout_) {
    ssize_t n = ::read(stdout_.get(), buffer, sizeof buffer);
    if (n < 0) break;  // EAGAIN: nothing more now
    if (n == 0) {
      stdout_.reset();  // it closed its output: stop polling it
      break;
    }
    output_.append(buffer, static_cast<std::size_t>(n));
  }
  // The line may come in pieces: "/dev/p" waits, then "ts/5\nready" yields "/dev/pts/5" and leaves
  // "ready".
  if (devicePath_.empty()) {
    auto end = output_.find('\n');
    if (end != std::string::npos) {
      devicePath_ = output_.substr(0, end);
      output_.erase(0, end + 1);
    }
  }
}

ExitStatus SimulatorProcess::stop(milliseconds timeout) {
  // A repeated call, such as the destructor's, must not signal a reaped pid, which may be reused.
  if (status_ || pid_ <= 0) return status_.value_or(ExitStatus{});
  ::kill(pid_, SIGTERM);
  const auto deadline = Clock::now() + timeout;
  while (!(status_ = tryReap(pid_)) && Clock::now() < deadline) drainFor({this}, milliseconds(10));
  if (!status_) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    status_ = ExitStatus::fromWaitStatus(status);
  }
  return *status_;
}

}  // namespace vostra::e2e
