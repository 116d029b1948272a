// Signals from outside, each in a child process of its own: those that ask the program
// to end become a termination request (the program then unwinds, restores the terminal
// and completes its files); SIGPIPE and SIGXFSZ are ignored, so that the write they
// would interrupt fails with an error the program handles as a condition.

#include "platform/base/Signals.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>

#include "support/ScratchDirectory.h"

namespace vostra {
namespace {

// Runs `body` in a child after installTerminationSignals; the child's wait status.
template <typename Body>
int inChild(Body body) {
  pid_t child = ::fork();
  if (child == 0) {
    rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    installTerminationSignals();
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

TEST(SignalsTest, EverySignalThatAsksTheProgramToEndIsATerminationRequest) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM}) {
    SCOPED_TRACE(sigabbrev_np(sig));
    const int status = inChild([sig] {
      ::raise(sig);
      return terminationRequested() ? terminationSignal() : 0;
    });
    ASSERT_TRUE(WIFEXITED(status)) << "killed by " << (WIFSIGNALED(status) ? sigabbrev_np(WTERMSIG(status)) : "?");
    EXPECT_EQ(WEXITSTATUS(status), sig);
  }
}

TEST(SignalsTest, AWriteToAPipeWithoutReaderFailsInsteadOfKillingTheProgram) {
  const int status = inChild([] {
    int ends[2];
    if (::pipe(ends) != 0) return 10;
    ::close(ends[0]);
    const bool failed = ::write(ends[1], "x", 1) < 0 && errno == EPIPE;
    ::raise(SIGPIPE);  // sent from outside: ignored as well
    return failed && !terminationRequested() ? 0 : 11;
  });
  ASSERT_TRUE(WIFEXITED(status)) << "killed by " << (WIFSIGNALED(status) ? sigabbrev_np(WTERMSIG(status)) : "?");
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(SignalsTest, AWritePastTheFileSizeLimitFailsWithEfbigInsteadOfKillingTheProgram) {
  testing::ScratchDirectory scratch;
  const int status = inChild([] {
    rlimit limit{1024, 1024};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
    int fd = ::open("LOG.DAT", O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) return 11;
    const std::string bytes(1500, 'x');
    const bool partial = ::write(fd, bytes.data(), bytes.size()) == 1024;  // up to the limit
    const bool failed = ::write(fd, bytes.data(), 1) < 0 && errno == EFBIG;
    ::raise(SIGXFSZ);  // sent from outside: ignored as well
    return partial && failed && !terminationRequested() ? 0 : 12;
  });
  ASSERT_TRUE(WIFEXITED(status)) << "killed by " << (WIFSIGNALED(status) ? sigabbrev_np(WTERMSIG(status)) : "?");
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(std::filesystem::file_size("LOG.DAT"), 1024u);
}

}  // namespace
}  // namespace vostra
