/*
 * Starts the simulator as a child process, learns its device path from the first line it prints,
 * then exchanges raw bytes with that device. Bytes go out through send and come back through
 * readUntil, on which readFor, readReply and listDirectory are built. What the simulator did can
 * also be checked from its log, which is parsed into lines here. Waits on the device run against a
 * steady-clock deadline, and a child's exit status is kept once it has been reaped.
 */
#include "SimHarness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace vostra::simtest {
namespace {

double now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Rounds up, so that 0.4 ms left becomes 1 and poll does not spin on a zero timeout. A past
// deadline gives 0; a negative number would make poll wait without limit.
int remainingMs(double deadline) {
  double left = deadline - now();
  return left <= 0 ? 0 : static_cast<int>(left * 1000) + 1;
}

// The pointers lead into `arguments`, which must stay alive and unchanged until the process has
// been started.
std::vector<char*> argvFor(std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return argv;
}

// Starts the simulator with its standard output (and, if asked, standard error) on a pipe.
pid_t spawn(std::vector<std::string> arguments, bool withStderr, FileDescriptor& output) {
  int pipeFds[2];
  // Close-on-exec keeps these two descriptors out of the child, while the dup2 copies stay open
  // there. A stray write end would keep runToEnd from seeing end of file.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  output.reset(pipeFds[0]);
  FileDescriptor writeEnd(pipeFds[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), 1);
  if (withStderr) posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), 2);
  arguments.insert(arguments.begin(), VOSTRA_SIM_PATH);
  auto argv = argvFor(arguments);
  pid_t pid = -1;
  int error = posix_spawn(&pid, VOSTRA_SIM_PATH, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start " VOSTRA_SIM_PATH);
  return pid;
}

// Asks every 10 ms, as waitpid has no timeout. Empty means the child was not collected in time, -1
// that a signal ended it. Once reaped, the pid may be reused and must not be signalled again.
std::optional<int> reap(pid_t pid, double seconds) {
  double deadline = now() + seconds;
  while (true) {
    int status = 0;
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string readLineFrom(int fd, double seconds) {
  std::string text;
  double deadline = now() + seconds;
  while (text.find('\n') == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, remainingMs(deadline)) <= 0) break;
    char byte;
    if (::read(fd, &byte, 1) != 1) break;
    text += byte;
  }
  // Timeout, end of file and read errors all leave the loop without a newline and are caught here.
  if (text.empty() || text.back() != '\n') throw std::runtime_error("vostra-sim printed no device path");
  text.pop_back();
  return text;
}

}  // namespace

TempDir::TempDir() {
  char pattern[] = "/tmp/vostra-sim-test.XXXXXX";
  if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::path(std::string_view name) const { return name.empty() ? path_ : path_ + "/" + std::string(name); }

Finished runToEnd(const std::vector<std::string>& arguments) {
  FileDescriptor output;
  pid_t pid = spawn(arguments, true, output);
  Finished finished;
  // The pipe is drained before reaping: a child that writes more than the pipe holds would block
  // and not exit.
  char buffer[4096];
  ssize_t count;
  while ((count = ::read(output.get(), buffer, sizeof buffer)) > 0) finished.output.append(buffer, count);
  finished.status = reap(pid, kPatience).value_or(-1);
  return finished;
}

SimProcess::SimProcess(std::vector<std::string> arguments) {
  FileDescriptor output;
  pid_ = spawn(std::move(arguments), false, output);
  // The destructor does not run when a constructor throws, so the child must be ended and reaped
  // here.
  try {
    device_ = readLineFrom(output.get(), kPatience);
  } catch (...) {
    ::kill(pid_, SIGKILL);
    reap(pid_, kPatience);
    throw;
  }
}

SimProcess::~SimProcess() {
  // A reaped pid may belong to another process by now. Otherwise SIGTERM goes first, which lets
  // the simulator remove its link.
  if (status_) return;
  ::kill(pid_, SIGTERM);
  if (!reap(pid_, kPatience)) {
    ::kill(pid_, SIGKILL);
    reap(pid_, kPatience);
  }
}

int SimProcess::stop(int signal) {
  if (!status_) {
    ::kill(pid_, signal);
    status_ = reap(pid_, kPatience).value_or(-1);
  }
  return *status_;
}

std::optional<int> SimProcess::waitForExit(double seconds) {
  // On timeout status_ stays empty, so a later stop or the destructor still ends the process.
  if (!status_) status_ = reap(pid_, seconds);
  return status_;
}

Line::Line(const std::string& device) : fd_(::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
  if (!fd_) throw std::runtime_error("cannot open " + device);
  // Without raw mode the terminal could echo replies to the simulator, turn CR into LF and swallow
  // XON and XOFF.
  termios modes{};
  ::tcgetattr(fd_.get(), &modes);
  ::cfmakeraw(&modes);
  ::tcsetattr(fd_.get(), TCSANOW, &modes);
}

// Returns once the terminal has accepted the bytes, perhaps before the simulator reads them. The
// deadline covers the whole call, and XOFF is left to the caller.
void Line::send(std::string_view bytes) {
  double deadline = now() + kPatience;
  while (!bytes.empty()) {
    ssize_t written = ::write(fd_.get(), bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno != EAGAIN && errno != EINTR) throw std::runtime_error("write to the simulator failed");
    if (now() > deadline) throw std::runtime_error("the simulator takes no more bytes");
    pollfd p{fd_.get(), POLLOUT, 0};
    ::poll(&p, 1, 10);
  }
}

// `done` is asked before the first read too, with an empty string. The result can run past the
// match, and those extra bytes are not kept for the next call. A timeout returns what has come, so
// callers must check it.
std::string Line::readUntil(const std::function<bool(const std::string&)>& done, double seconds) {
  std::string received;
  double deadline = now() + seconds;
  while (!done(received)) {
    pollfd p{fd_.get(), POLLIN, 0};
    if (::poll(&p, 1, remainingMs(deadline)) <= 0) break;
    char buffer[4096];
    ssize_t count = ::read(fd_.get(), buffer, sizeof buffer);
    if (count <= 0) break;
    received.append(buffer, static_cast<std::size_t>(count));
  }
  return received;
}

std::string Line::readFor(double seconds) {
  return readUntil([](const std::string&) { return false; }, seconds);
}

// `seconds` limits the wait for the first piece; the quiet time restarts after each one. With 0.2,
// pieces at 0, 0.15 and 0.3 s form one reply, returned at about 0.5 s.
std::string Line::readReply(double quiet, double seconds) {
  std::string received = readUntil([](const std::string& r) { return !r.empty(); }, seconds);
  while (!received.empty()) {
    std::string more = readUntil([](const std::string& r) { return !r.empty(); }, quiet);
    if (more.empty()) break;
    received += more;
  }
  return received;
}

bool Line::waitForHangup(double seconds) {
  double deadline = now() + seconds;
  while (true) {
    pollfd p{fd_.get(), POLLIN, 0};
    if (::poll(&p, 1, remainingMs(deadline)) <= 0) return false;
    if (p.revents & (POLLHUP | POLLERR)) return true;
    char buffer[256];
    ssize_t count = ::read(fd_.get(), buffer, sizeof buffer);
    if (count == 0 || (count < 0 && errno == EIO)) return true;
  }
}

// Empty lines in the middle are kept, but a final `end` adds none. `end` must not be empty, or the
// search would not move on.
std::vector<std::string> splitLines(const std::string& reply, std::string_view end) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at; (at = reply.find(end, start)) != std::string::npos; start = at + end.size())
    lines.push_back(reply.substr(start, at - start));
  if (start < reply.size()) lines.push_back(reply.substr(start));  // an unfinished line
  return lines;
}

std::vector<std::string> listDirectory(Line& line, char type, std::optional<std::size_t> count) {
  line.send(std::string{kStx, 'W', type, '\r'});
  if (!count) return splitLines(line.readReply());
  return splitLines(line.readUntil([&count](const std::string& r) {
    return static_cast<std::size_t>(std::count(r.begin(), r.end(), '\r')) >= *count;
  }));
}

std::vector<TranscriptLine> readTranscript(const std::string& path) {
  std::vector<TranscriptLine> lines;
  std::ifstream file(path);
  std::string text;
  while (std::getline(file, text)) {
    TranscriptLine line;
    std::istringstream fields(text);
    fields >> line.time >> line.kind;
    std::getline(fields >> std::ws, line.fields);
    lines.push_back(line);
  }
  return lines;
}

std::optional<TranscriptLine> waitForTranscript(const std::string& path,
                                                const std::function<bool(const TranscriptLine&)>& match,
                                                double seconds) {
  double deadline = now() + seconds;
  // The file is read afresh each time, as it may still be growing. Zero seconds still gives one
  // look.
  do {
    for (const auto& line : readTranscript(path))
      if (match(line)) return line;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (now() < deadline);
  return std::nullopt;
}

std::function<bool(const TranscriptLine&)> kindWith(std::string kind, std::string text) {
  // Captured by value, since the predicate outlives the parameters. An empty `text` matches any
  // fields.
  return [kind, text](const TranscriptLine& line) {
    return line.kind == kind && line.fields.find(text) != std::string::npos;
  };
}

std::string transcriptBytes(const std::vector<TranscriptLine>& lines, std::string_view kind) {
  std::string bytes;
  for (const auto& line : lines) {
    if (line.kind != kind) continue;
    std::istringstream fields(line.fields);
    std::string field;
    // RX fields "0 78 0d" lose the 0 and give the bytes 0x78 and 0x0d.
    if (kind == "RX") fields >> field;  // the offset
    while (fields >> field) bytes += static_cast<char>(std::stoi(field, nullptr, 16));
  }
  return bytes;
}

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string sampleFile(std::string_view name) {
  std::string bytes = readFile(std::string(VOSTRA_SOURCE_DIR) + "/samples/" + std::string(name));
  if (bytes.empty()) throw std::runtime_error("missing sample file " + std::string(name));
  return bytes;
}

std::string cleanedForStore(const std::string& file) {
  std::string bytes = file;
  if (bytes.starts_with("\x02qA\r\n")) bytes.erase(0, 5);
  // The store trailer stands last, so it is cut first; until then the file does not end in the end
  // trailer and the next test would fail.
  if (bytes.ends_with("sAVOSTRA\r\n")) bytes.resize(bytes.size() - 10);
  if (bytes.ends_with("E\r\n")) bytes.resize(bytes.size() - 3);
  return bytes;
}

std::string directoryLine(char module, std::string_view kind, std::string_view name, std::size_t size) {
  char text[128];
  // The name is padded to 16, which puts the 7-wide size at offset 23, where "MONO 12" with 256
  // makes a 30-character line. A longer name shifts the size right.
  std::snprintf(text, sizeof text, "%c %.*s %-16.*s %7zu", module, static_cast<int>(kind.size()), kind.data(),
                static_cast<int>(name.size()), name.data(), size);
  return text;
}

}  // namespace vostra::simtest
