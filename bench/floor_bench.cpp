// Floors set by common tools doing the same work over the same kind of line the other
// benchmarks use: a pseudo-terminal whose slave is in raw mode, the benchmark holding
// the master as the printer. The figures put the utility's own rates in proportion.
//   - receive: `cat` reads the slave into /dev/null while the master is written as fast
//     as it takes the soak's stream (seeded random bytes, 20 MiB by default); the time
//     ends when cat's reads have returned every byte (rchar of /proc/<pid>/io);
//   - send, in bulk: `cat FILE` writes the same stream into the slave, read off the master;
//   - send, a byte a write: `dd bs=1` writes the paced-send benchmark's 327,670 bytes
//     (10 x 32,767) into the slave, one write each, as the paced sender does.
// Each is run five times, the three taking turns; prints min / median / max of the five
// as a table and key=value lines; asserts nothing.
//
//   floor_bench [--bytes N] [--reps N]

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "ProcStat.h"
#include "RandomStream.h"
#include "Spread.h"
#include "platform/base/FileDescriptor.h"
#include "support/RawPty.h"

namespace {

using vostra::FileDescriptor;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kPacedSendBytes = 10 * 32767;

using vostra::bench::randomStream;

std::string readFile(const std::string& path) { return vostra::bench::readProcFile(path); }

struct Line {
  FileDescriptor master, slave;
  Line() {
    vostra::testing::RawPty pty = vostra::testing::openRawPty();
    master = std::move(pty.master);
    slave = std::move(pty.slave);
  }
};

// A common tool with the given standard input and output, ended with SIGTERM and reaped
// when the object goes.
class Tool {
 public:
  Tool(std::vector<std::string> argv, int input, int output) {
    pid_ = ::fork();
    if (pid_ != 0) return;
    ::dup2(input, STDIN_FILENO);
    ::dup2(output, STDOUT_FILENO);
    std::vector<char*> args;
    for (auto& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ~Tool() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  Tool(const Tool&) = delete;
  Tool& operator=(const Tool&) = delete;

  pid_t pid() const { return pid_; }
  bool running() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }
  // Bytes its reads have returned so far.
  std::uint64_t bytesRead() const {
    const std::string io = readFile("/proc/" + std::to_string(pid_) + "/io");
    const std::size_t at = io.find("rchar:");
    return at == std::string::npos ? 0 : std::strtoull(io.c_str() + at + 6, nullptr, 10);
  }
  // Blocked in read(2): it has started and waits for input.
  bool waitingInRead() const {
    const std::string call = readFile("/proc/" + std::to_string(pid_) + "/syscall");
    return call.starts_with("0 ");
  }

 private:
  pid_t pid_ = -1;
};

void sleepBriefly() { std::this_thread::sleep_for(std::chrono::microseconds(50)); }

std::optional<double> catReceives(const std::string& stream) {
  Line line;
  FileDescriptor null(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  Tool cat({"cat"}, line.slave.get(), null.get());
  const auto startLimit = Clock::now() + std::chrono::seconds(5);
  while (!cat.waitingInRead() && Clock::now() < startLimit) sleepBriefly();
  const std::uint64_t target = cat.bytesRead() + stream.size();
  const auto start = Clock::now();
  for (std::size_t at = 0; at < stream.size();) {
    ssize_t n = ::write(line.master.get(), stream.data() + at, std::min<std::size_t>(4096, stream.size() - at));
    if (n <= 0) return std::nullopt;
    at += static_cast<std::size_t>(n);
  }
  const auto limit = Clock::now() + std::chrono::seconds(30);
  while (cat.bytesRead() < target) {
    if (Clock::now() > limit || !cat.running()) return std::nullopt;
    sleepBriefly();
  }
  return static_cast<double>(stream.size()) / std::chrono::duration<double>(Clock::now() - start).count();
}

// The rate at which `argv` (writing to the slave) delivers `size` bytes at the master.
std::optional<double> toolSends(std::vector<std::string> argv, std::size_t size) {
  Line line;
  FileDescriptor null(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  const auto start = Clock::now();
  Tool tool(std::move(argv), null.get(), line.slave.get());
  std::vector<char> buffer(65536);
  std::size_t received = 0;
  const auto limit = start + std::chrono::seconds(60);
  while (received < size) {
    pollfd fd{line.master.get(), POLLIN, 0};
    if (::poll(&fd, 1, 100) == 1) {
      ssize_t n = ::read(line.master.get(), buffer.data(), buffer.size());
      if (n > 0) received += static_cast<std::size_t>(n);
    }
    if (Clock::now() > limit) return std::nullopt;
  }
  return static_cast<double>(size) / std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t bytes = 20u << 20;
  int reps = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--bytes") == 0) bytes = std::max<std::size_t>(1, std::strtoull(argv[i + 1], nullptr, 10));
    if (std::strcmp(argv[i], "--reps") == 0) reps = std::max(1, std::atoi(argv[i + 1]));
  }
  const std::string stream = randomStream(bytes);
  const auto directory = std::filesystem::temp_directory_path() / ("vostra-floor-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(directory);
  const std::string bulkFile = (directory / "stream.bin").string();
  const std::string pacedFile = (directory / "paced.bin").string();
  std::ofstream(bulkFile, std::ios::binary) << stream;
  std::ofstream(pacedFile, std::ios::binary) << stream.substr(0, std::min(kPacedSendBytes, stream.size()));
  const std::size_t pacedSize = std::min(kPacedSendBytes, stream.size());

  std::printf("common tools over a raw pseudo-terminal (%zu bytes of the soak's stream), min / median / max of %d\n\n",
              bytes, reps);
  std::vector<double> receive, bulk, single;
  bool all = true;
  auto keep = [&all](std::vector<double>& into, const std::optional<double>& rate) {
    if (rate) into.push_back(*rate);
    else all = false;
  };
  for (int rep = 0; rep < reps; ++rep) {
    keep(receive, catReceives(stream));
    keep(bulk, toolSends({"cat", bulkFile}, bytes));
    keep(single, toolSends({"dd", "if=" + pacedFile, "bs=1", "status=none"}, pacedSize));
  }
  std::filesystem::remove_all(directory);

  using vostra::bench::spreadOf;
  using vostra::bench::spreadText;
  auto line = [](const char* what, const std::vector<double>& rates) {
    std::printf("%-52s %36s B/s\n", what, rates.empty() ? "n/a" : spreadText(spreadOf(rates), "%.0f").c_str());
  };
  line("receive: cat reads the slave into /dev/null", receive);
  line("send: cat FILE into the slave", bulk);
  line("send: dd bs=1 into the slave (327,670 bytes)", single);
  std::printf("\n# key=value\n");
  if (!receive.empty()) std::printf("floor_cat_receive_rate=%s\n", spreadText(spreadOf(receive), "%.0f").c_str());
  if (!bulk.empty()) std::printf("floor_cat_send_rate=%s\n", spreadText(spreadOf(bulk), "%.0f").c_str());
  if (!single.empty()) std::printf("floor_dd1_send_rate=%s\n", spreadText(spreadOf(single), "%.0f").c_str());
  return all ? 0 : 1;
}
