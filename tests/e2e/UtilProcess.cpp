/*
 * Runs a program on the slave side of a pseudo-terminal and plays both its screen and its typist
 * on the master side. What drain() reads goes to output_ and into grid_, and bytes the grid
 * produces come back through the sink set in the constructor. Keys and replies alike leave through
 * send(), which keeps the gap after a lone Esc and goes on draining while the program is too busy
 * to read. The waits are drains over sources() with a condition or a duration. The exit is
 * collected once by reap() and kept in status_, which also stops later signals to that pid.
 */
#include "UtilProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace vostra::e2e {
namespace {

using Clock = std::chrono::steady_clock;

void setCloseOnExec(int fd) { ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC); }

// Matches by prefix. "LC_" has no '=' and so covers LC_ALL, LC_CTYPE and the rest, while "TERM="
// leaves TERMINFO alone.
bool removedFromEnvironment(std::string_view entry) {
  for (std::string_view name : {"LC_", "LINES=", "COLUMNS=", "TERM=", "LANG=", "ESCDELAY=", "VOSTRA_COM1=",
                                "VOSTRA_COM2="})
    if (entry.substr(0, name.size()) == name) return true;
  return false;
}

std::vector<std::string> childEnvironment(const UtilProcess::Options& options) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry)
    if (!removedFromEnvironment(*entry)) env.emplace_back(*entry);
  env.emplace_back("TERM=xterm-256color");
  env.emplace_back("LANG=C.UTF-8");
  // Applied last so that a test can override even TERM and LANG. The old entry is erased first,
  // since a name listed twice would leave the choice to the reader; of two options with one name
  // the later wins.
  for (const auto& [name, value] : options.environment) {
    std::erase_if(env, [&](const std::string& e) { return e.starts_with(name + "="); });
    env.push_back(name + "=" + value);
  }
  return env;
}

// The result points into `texts`, which must stay alive and unchanged until execve has run. The
// closing null is how execve finds the end of the list.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (auto& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void execChild(int slave, const char* directory, char** argv, char** envp, long fileSizeLimit) {
  // A blocked or ignored signal stays so across exec, so whatever the test runner set up would
  // otherwise leak into the program.
  sigset_t all;
  sigemptyset(&all);
  sigprocmask(SIG_SETMASK, &all, nullptr);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGWINCH, SIGUSR1, SIGUSR2, SIGALRM, SIGXFSZ})
    ::signal(sig, SIG_DFL);
  // Soft and hard limit are set alike. With SIGXFSZ back at its default above, a write past the
  // limit kills the program instead of just failing.
  if (fileSizeLimit >= 0) {
    rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
  }
  // Starts a new session with the slave as controlling terminal and as descriptors 0, 1 and 2, so
  // that Ctrl+C typed at the master can become SIGINT. Status 126 means that this preparation
  // failed, 127 that the exec did.
  if (::login_tty(slave) != 0) _exit(126);
  if (directory[0] != '\0' && ::chdir(directory) != 0) _exit(126);
  ::execve(argv[0], argv, envp);
  _exit(127);
}

struct Flag {
  tcflag_t bit;
  const char* name;
};
constexpr Flag kLocalFlags[] = {{ICANON, "ICANON"}, {ECHO, "ECHO"}, {ISIG, "ISIG"}, {IEXTEN, "IEXTEN"}};
constexpr Flag kInputFlags[] = {{IXON, "IXON"}, {ICRNL, "ICRNL"}, {BRKINT, "BRKINT"}, {INPCK, "INPCK"}, {ISTRIP, "ISTRIP"}};
constexpr Flag kOutputFlags[] = {{OPOST, "OPOST"}, {ONLCR, "ONLCR"}};

}  // namespace

ExitStatus ExitStatus::fromWaitStatus(int status) {
  if (WIFEXITED(status)) return exitedWith(WEXITSTATUS(status));
  return killedBy(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

std::ostream& operator<<(std::ostream& out, const ExitStatus& status) {
  if (status.exited) return out << "exited with " << status.code;
  return out << "killed by signal " << status.signal << " (" << strsignal(status.signal) << ")";
}

// Takes in all control characters, VMIN and VTIME among them, so it can find a difference that
// describeLineModes() does not print.
bool sameLineModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag && a.c_cflag == b.c_cflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

std::string describeLineModes(const termios& mode) {
  std::string out;
  auto list = [&](tcflag_t flags, const auto& table) {
    for (const Flag& flag : table) out += std::string((flags & flag.bit) ? "" : "-") + flag.name + " ";
  };
  list(mode.c_lflag, kLocalFlags);
  list(mode.c_iflag, kInputFlags);
  list(mode.c_oflag, kOutputFlags);
  out += "VMIN=" + std::to_string(mode.c_cc[VMIN]) + " VTIME=" + std::to_string(mode.c_cc[VTIME]);
  return out;
}

UtilProcess::UtilProcess() : UtilProcess(Options{}) {}

UtilProcess::UtilProcess(Options options) : grid_(options.rows, options.cols) {
  grid_.setReplySink([this](std::string_view bytes) {
    if (capturing_)
      captured_.append(bytes);
    else
      send(bytes);  // the terminal answering a query of the program
  });
  start(options);
}

UtilProcess::~UtilProcess() {
  // Once status_ is set the pid has been reaped and may belong to another process, so it must not
  // be killed. The blocking reap(0) leaves no zombie behind.
  if (pid_ > 0 && !status_) {
    ::kill(pid_, SIGKILL);
    reap(0);
  }
}

void UtilProcess::start(const Options& options) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.cols);
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
  master_.reset(master);
  slave_.reset(slave);
  // The program gets the slave only as the copies login_tty makes, which do not inherit this flag.
  // A master left open in a child would keep the terminal alive after this object closes it.
  setCloseOnExec(master);
  setCloseOnExec(slave);
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  ::tcgetattr(slave, &modeBefore_);

  // Everything that allocates is built before the fork, because the child may not call malloc. The
  // program is its own argv[0], and execve takes it as a path without searching PATH.
  std::vector<std::string> args{options.program};
  args.insert(args.end(), options.arguments.begin(), options.arguments.end());
  std::vector<std::string> env = childEnvironment(options);
  std::vector<char*> argv = pointers(args);
  std::vector<char*> envp = pointers(env);
  const char* directory = options.workingDirectory.c_str();

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) execChild(slave, directory, argv.data(), envp.data(), options.fileSizeLimit);
}

// The master is non-blocking, so the loop empties the pty and returns. Holding slave_ open keeps
// the end of the program from turning these reads into EIO.
void UtilProcess::drain() {
  char buffer[8192];
  for (;;) {
    ssize_t n = ::read(master_.get(), buffer, sizeof buffer);
    if (n <= 0) break;  // EAGAIN: nothing more now
    output_.append(buffer, static_cast<std::size_t>(n));
    grid_.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
  }
}

// Built anew for each wait, so a source added later is included from the next one. The extras are
// not owned and must outlive their use here.
std::vector<Drainable*> UtilProcess::sources() {
  std::vector<Drainable*> all{this};
  all.insert(all.end(), extras_.begin(), extras_.end());
  return all;
}

void UtilProcess::respectEscGap() {
  if (!loneEscAt_) return;
  auto until = *loneEscAt_ + kEscGap;
  // Cleared before draining: a terminal reply sent during the drain comes back through send() and
  // would start this wait again. An Esc sent 40 ms ago leaves about 60 ms to wait.
  loneEscAt_.reset();
  auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now());
  if (left.count() > 0) drainFor(sources(), left);
}

void UtilProcess::send(std::string_view bytes) {
  respectEscGap();
  // Decided before the loop eats `bytes`. "\x1b" and "ab\x1b" count, "\x1b[A" does not.
  const bool loneEsc = !bytes.empty() && bytes.back() == '\x1b';
  while (!bytes.empty()) {
    ssize_t n = ::write(master_.get(), bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      throw std::runtime_error(std::string("write to the program's terminal failed: ") + std::strerror(errno));
    } else {
      // A program blocked on writing its own output would never get round to reading this input.
      drainFor(sources(), milliseconds(5));  // the program is busy: keep its output moving
    }
  }
  if (loneEsc) loneEscAt_ = Clock::now();
}

// Collects the whole encoding first, so that Esc and the letter of an Alt key go out in one write.
// Capturing ends before send(), whose draining may bring terminal replies that must reach the
// program.
void UtilProcess::sendEncoded(const std::function<void()>& produce) {
  capturing_ = true;
  captured_.clear();
  produce();
  capturing_ = false;
  std::string bytes = std::move(captured_);
  captured_.clear();
  send(bytes);
}

void UtilProcess::type(std::string_view bytes) { send(bytes); }

void UtilProcess::typeSplit(std::string_view first, milliseconds gap, std::string_view rest) {
  send(first);
  // `first` may end in Esc; without this, send(rest) would stretch a short `gap` to kEscGap.
  loneEscAt_.reset();
  drainFor(sources(), gap);
  send(rest);
}
void UtilProcess::keyEsc() { send("\x1b"); }
void UtilProcess::keyEnter() { send("\r"); }
void UtilProcess::keyUp() { key(VTERM_KEY_UP); }
void UtilProcess::keyDown() { key(VTERM_KEY_DOWN); }
void UtilProcess::keyLeft() { key(VTERM_KEY_LEFT); }
void UtilProcess::keyRight() { key(VTERM_KEY_RIGHT); }
void UtilProcess::keyFunction(int n) { key(static_cast<VTermKey>(VTERM_KEY_FUNCTION(n))); }

void UtilProcess::keyAlt(char c) {
  sendEncoded([&] { grid_.character(static_cast<unsigned char>(c), VTERM_MOD_ALT); });
}

void UtilProcess::keyCtrl(char letter) {
  // Setting bit 0x20 makes a letter lower case: 'C' (0x43) becomes 'c' (0x63), which gives code 3.
  // Only letters give a meaningful result.
  char lower = static_cast<char>(letter | 0x20);
  send(std::string(1, static_cast<char>(lower - 'a' + 1)));
}

void UtilProcess::key(VTermKey key, VTermModifier mod) {
  sendEncoded([&] { grid_.key(key, mod); });
}

bool UtilProcess::waitUntil(const std::function<bool()>& condition, milliseconds timeout) {
  return drainUntil(sources(), condition, timeout);
}

bool UtilProcess::waitForText(int row, std::string_view text, milliseconds timeout) {
  return waitUntil([&] { return grid_.text(row).find(text) != std::string::npos; }, timeout);
}

bool UtilProcess::waitForTextAt(int row, int column, std::string_view text, milliseconds timeout) {
  return waitUntil([&] { return grid_.text(row, column).starts_with(text); }, timeout);
}

void UtilProcess::settle(milliseconds duration) { drainFor(sources(), duration); }

// With WNOHANG a program still running gives 0 and leaves status_ empty; with 0 this blocks until
// it ends. The first status found is final.
void UtilProcess::reap(int flags) {
  if (pid_ <= 0 || status_) return;
  int status = 0;
  pid_t r;
  do r = ::waitpid(pid_, &status, flags);
  while (r < 0 && errno == EINTR);
  if (r == pid_) status_ = ExitStatus::fromWaitStatus(status);
}

bool UtilProcess::running() {
  reap(WNOHANG);
  return !status_;
}

void UtilProcess::resize(int rows, int cols) {
  // The grid changes first, so that the redraw is parsed at the new size.
  grid_.resize(rows, cols);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  ::ioctl(master_.get(), TIOCSWINSZ, &size);
  if (running()) ::kill(pid_, SIGWINCH);
}

void UtilProcess::signal(int signal) {
  if (running()) ::kill(pid_, signal);
}

std::optional<ExitStatus> UtilProcess::waitExit(milliseconds timeout) {
  // The condition does the reaping too: running() fills status_, which stays empty on a timeout.
  waitUntil([&] { return !running(); }, timeout);
  drain();  // what it wrote last is still in the pty
  return status_;
}

termios UtilProcess::modeNow() const {
  termios mode{};
  ::tcgetattr(slave_.get(), &mode);
  return mode;
}

// TCSANOW takes effect at once and keeps input not yet read.
void UtilProcess::setMode(const termios& mode) { ::tcsetattr(slave_.get(), TCSANOW, &mode); }

}  // namespace vostra::e2e
