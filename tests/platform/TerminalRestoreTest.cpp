#include "platform/screen/TerminalRestore.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/base/FileDescriptor.h"
#include "platform/base/Signals.h"

namespace vostra {
namespace {

// A pseudo-terminal standing in for the operator's terminal, in cooked mode with echo.
class TerminalRestoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int masterFd = -1;
    int slaveFd = -1;
    ASSERT_EQ(::openpty(&masterFd, &slaveFd, nullptr, nullptr, nullptr), 0);
    master_.reset(masterFd);
    slave_.reset(slaveFd);
    termios mode{};
    ASSERT_EQ(::tcgetattr(slave(), &mode), 0);
    mode.c_lflag |= ICANON | ECHO | ISIG;
    ASSERT_EQ(::tcsetattr(slave(), TCSANOW, &mode), 0);
  }

  int slave() const { return slave_.get(); }

  void makeRaw() {
    termios mode{};
    ::tcgetattr(slave(), &mode);
    ::cfmakeraw(&mode);
    ::tcsetattr(slave(), TCSANOW, &mode);
  }

  bool cooked() {
    termios mode{};
    ::tcgetattr(slave(), &mode);
    return (mode.c_lflag & (ICANON | ECHO | ISIG)) == (ICANON | ECHO | ISIG);
  }

  std::string written() {
    std::string bytes;
    pollfd fd{master_.get(), POLLIN, 0};
    char buffer[256];
    while (::poll(&fd, 1, 100) > 0) {
      ssize_t count = ::read(master_.get(), buffer, sizeof buffer);
      if (count <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(count));
    }
    return bytes;
  }

  // Runs `crash` in a child that guards the terminal, after `before` (which runs
  // before the guard is made); returns the child's wait status.
  template <typename Crash, typename Before = void (*)()>
  int crashChild(Crash crash, Before before = [] {}) {
    pid_t child = ::fork();
    if (child == 0) {
      rlimit noCore{0, 0};
      ::setrlimit(RLIMIT_CORE, &noCore);
      before();
      termios mode{};
      ::tcgetattr(slave(), &mode);
      CrashRestore restore(slave(), mode, slave(), "<reset>");
      makeRaw();
      crash();
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
  }

  FileDescriptor master_;
  FileDescriptor slave_;
};

TEST_F(TerminalRestoreTest, SavedModeReturnsOnDestruction) {
  {
    SavedTerminalMode saved(slave());
    makeRaw();
    EXPECT_FALSE(cooked());
  }
  EXPECT_TRUE(cooked());
}

TEST_F(TerminalRestoreTest, SavingTheModeOfANonTerminalFails) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  FileDescriptor readEnd(ends[0]), writeEnd(ends[1]);
  EXPECT_THROW(SavedTerminalMode{readEnd.get()}, std::runtime_error);
}

TEST_F(TerminalRestoreTest, AbortPutsTheTerminalBackAndStillKillsTheProcess) {
  int status = crashChild([] { std::abort(); });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGABRT);
  EXPECT_TRUE(cooked());
  EXPECT_EQ(written(), "<reset>");
}

// SIGQUIT from outside asks the program to end, as SIGTERM does: the guard, made after
// the termination handlers as the terminal makes it, leaves it to them, so that the
// program unwinds (files completed, terminal restored) instead of dying.
TEST_F(TerminalRestoreTest, QuitSentFromOutsideIsLeftToTheTerminationRequest) {
  int status = crashChild([] { ::kill(::getpid(), SIGQUIT); ::_exit(terminationSignal()); },
                          [] { installTerminationSignals(); });
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), SIGQUIT);
  EXPECT_EQ(written(), "") << "no crash reset";
}

// A handler that was there before (a sanitizer's, say) still gets the fault.
void previousHandler(int) { ::_exit(42); }

TEST_F(TerminalRestoreTest, AFaultReachesTheHandlerThatWasThereBefore) {
  auto installPrevious = [] {
    struct sigaction previous {};
    previous.sa_handler = previousHandler;
    sigemptyset(&previous.sa_mask);
    ::sigaction(SIGSEGV, &previous, nullptr);
  };
  auto fault = [] {
    void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile char*>(page) = 1;  // a real fault, which no sanitizer checks
  };
  int status = crashChild(fault, installPrevious);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 42);
  EXPECT_TRUE(cooked());
  EXPECT_EQ(written(), "<reset>");
}

TEST_F(TerminalRestoreTest, TheGuardGivesBackTheHandlersItReplaced) {
  struct sigaction before {};
  ::sigaction(SIGBUS, nullptr, &before);
  termios mode{};
  ::tcgetattr(slave(), &mode);
  {
    CrashRestore restore(slave(), mode, slave(), "<reset>");
    struct sigaction during {};
    ::sigaction(SIGBUS, nullptr, &during);
    EXPECT_NE(during.sa_sigaction, before.sa_sigaction);
    EXPECT_THROW(CrashRestore(slave(), mode, slave(), "again"), std::logic_error);
  }
  struct sigaction after {};
  ::sigaction(SIGBUS, nullptr, &after);
  EXPECT_EQ(after.sa_sigaction, before.sa_sigaction);
  EXPECT_EQ(after.sa_flags & SA_SIGINFO, before.sa_flags & SA_SIGINFO);
  EXPECT_EQ(written(), "") << "nothing is written without a crash";
}

}  // namespace
}  // namespace vostra
