// Whole-program figures for a label format download: the real vostra-util, in a
// pseudo-terminal of its own, downloads a 32,767-byte label format to vostra-sim, which
// takes R bytes a second out of its buffer and paces the utility with XOFF/XON.
//   - effective rate / R: the bytes of the download over the time from the first byte
//     the printer received to the store command it took out of its buffer last, from
//     the simulator's transcript (goal >= 0.95: the printer never waits for the utility);
//   - the utility's CPU over the same span, the schedstat nanoseconds of its process tree
//     (utime + stime ticks as a cross-check), as a share of one core (goal < 5 %);
//   - bytes the printer lost (expected 0).
// Each rate is measured --reps times (3 by default), the rates taking turns; prints a
// table of min / median / max and key=value lines; asserts nothing. Run the release
// build for figures worth quoting.
//
//   download_bench [--rate R]... [--reps N]   (R >= 1920 bytes a second; default 1920, 9600, 19200)

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "ProcStat.h"
#include "Spread.h"
#include "platform/base/FileDescriptor.h"

namespace {

using vostra::FileDescriptor;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kFileSize = 32767;
const std::string kStoreCommand = "\x02sALONG\r";

std::string readFile(const std::filesystem::path& path) { return vostra::bench::readProcFile(path); }

double cpuSeconds(pid_t pid) { return vostra::bench::treeCpuSeconds(pid); }
double tickSeconds(pid_t pid) { return vostra::bench::treeTickSeconds(pid); }

// A child process, ended with SIGTERM (then SIGKILL) and reaped when the object goes.
class Child {
 public:
  Child() = default;
  explicit Child(pid_t pid) : pid_(pid) {}
  Child(Child&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}
  Child& operator=(Child&& other) noexcept {
    std::swap(pid_, other.pid_);
    return *this;
  }
  ~Child() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    for (int i = 0; i < 200 && ::waitpid(pid_, nullptr, WNOHANG) == 0; ++i) std::this_thread::sleep_for(10ms);
    if (::waitpid(pid_, nullptr, WNOHANG) == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// vostra-sim with its transcript in `directory`; its device path is the first line it prints.
struct Simulator {
  Child process;
  FileDescriptor output;
  std::string device;

  Simulator(double rate, const std::filesystem::path& transcript) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) std::exit(1);
    const std::string rateText = std::to_string(rate);
    pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(pipeFds[1], STDOUT_FILENO);
      ::close(pipeFds[0]);
      // Room beyond the high-water mark for what a pseudo-terminal carries before the
      // printer has read it: the figures are about pacing, not about a lost burst.
      ::execl(VOSTRA_SIM_PATH, "vostra-sim", "--rate", rateText.c_str(), "--buffer", "32768", "--high-water",
              "4096", "--low-water", "1024", "--log", transcript.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(pipeFds[1]);
    process = Child(pid);
    output.reset(pipeFds[0]);
    char ch;
    while (::read(output.get(), &ch, 1) == 1 && ch != '\n') device += ch;
  }
};

// vostra-util in a pseudo-terminal of 25 x 80; its output is read and thrown away.
struct Utility {
  Child process;
  FileDescriptor master;

  Utility(const std::filesystem::path& directory, const std::string& device) {
    winsize size{25, 80, 0, 0};
    int fd = -1;
    pid_t pid = ::forkpty(&fd, nullptr, nullptr, &size);
    if (pid == 0) {
      if (::chdir(directory.c_str()) != 0) ::_exit(127);
      ::setenv("VOSTRA_COM1", device.c_str(), 1);
      ::setenv("TERM", "xterm-256color", 1);
      ::setenv("LANG", "C.UTF-8", 1);
      ::execl(VOSTRA_UTIL_PATH, "vostra-util", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    process = Child(pid);
    master.reset(fd);
  }
  // Reads the terminal for `duration`, so that the program never blocks on its output.
  void drainFor(std::chrono::milliseconds duration) {
    auto end = Clock::now() + duration;
    char buffer[4096];
    for (auto now = Clock::now(); now < end; now = Clock::now()) {
      pollfd fd{master.get(), POLLIN, 0};
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
      if (::poll(&fd, 1, static_cast<int>(left)) == 1 && ::read(master.get(), buffer, sizeof buffer) <= 0) return;
    }
  }
  void type(std::string_view keys) {
    (void)!::write(master.get(), keys.data(), keys.size());
    drainFor(300ms);
  }
};

struct TranscriptFigures {
  std::optional<double> firstReceived;  // seconds since the simulator started
  std::optional<double> stored;
  std::size_t received = 0;
  std::size_t lost = 0;
};

TranscriptFigures readTranscript(const std::filesystem::path& path) {
  TranscriptFigures figures;
  std::istringstream lines(readFile(path));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    double time = 0;
    std::string kind;
    fields >> time >> kind;
    if (kind == "RX") {
      if (!figures.firstReceived) figures.firstReceived = time;
      std::string offset, hex;
      fields >> offset;
      while (fields >> hex) ++figures.received;
    } else if (kind == "LOST") {
      std::size_t offset = 0, count = 0;
      fields >> offset >> count;
      figures.lost += count;
    } else if (kind == "CMD" && line.find("StoreUnderFileName") != std::string::npos) {
      figures.stored = time;
    }
  }
  return figures;
}

struct Figures {
  double rate = 0;
  double effectiveRate = 0;
  double cpuShare = 0;
  double tickShare = 0;
  std::size_t lost = 0;
  bool complete = false;
};

Figures measure(double rate) {
  Figures figures{rate};
  auto directory = std::filesystem::temp_directory_path() / ("vostra-download-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(directory);
  {
    std::string body = "\x02L\r\n";
    for (int record = 0; body.size() < kFileSize; ++record)
      body += "1211000" + std::to_string(100000 + record) + "0010RECORD\r\n";
    body.resize(kFileSize);
    std::ofstream(directory / "LONG.LBL", std::ios::binary) << body;
  }
  const auto transcript = directory / "transcript.txt";
  Simulator sim(rate, transcript);
  Utility util(directory, sim.device);
  util.drainFor(1s);                   // the first screen
  util.type("\r");                     // " Flash Programming"
  util.type("\x1b[B\r");               // " Download to Flash"
  util.type("\r");                     // "Download Label Fmt"
  const double cpuBefore = cpuSeconds(util.process.pid());
  const double ticksBefore = tickSeconds(util.process.pid());
  const auto started = Clock::now();
  util.type("LONG\r");

  const auto limit = started + std::chrono::duration<double>(3.0 * kFileSize / rate + 10.0);
  TranscriptFigures seen;
  while (!seen.stored && Clock::now() < limit) {
    util.drainFor(50ms);
    seen = readTranscript(transcript);
  }
  const double cpu = cpuSeconds(util.process.pid()) - cpuBefore;
  const double ticks = tickSeconds(util.process.pid()) - ticksBefore;
  const double wall = std::chrono::duration<double>(Clock::now() - started).count();
  if (seen.stored && seen.firstReceived) {
    figures.complete = true;
    figures.effectiveRate = static_cast<double>(kFileSize + kStoreCommand.size()) / (*seen.stored - *seen.firstReceived);
    figures.cpuShare = cpu / wall;
    figures.tickShare = ticks / wall;
    figures.lost = seen.lost;
  }
  std::error_code ignored;
  std::filesystem::remove_all(directory, ignored);
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  using vostra::bench::spreadOf;
  using vostra::bench::spreadText;
  std::vector<double> rates;
  int reps = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::string(argv[i]) == "--rate") rates.push_back(std::atof(argv[i + 1]));
    if (std::string(argv[i]) == "--reps") reps = std::max(1, std::atoi(argv[i + 1]));
  }
  if (rates.empty()) rates = {1920, 9600, 19200};

  std::printf("32,767-byte label format through vostra-sim, %d times at each rate in turn"
              " (goals: rate ratio >= 0.95, CPU < 5%% at 1920)\n", reps);
  std::vector<std::vector<Figures>> runs(rates.size());
  bool allComplete = true;
  for (int rep = 0; rep < reps; ++rep)
    for (std::size_t r = 0; r < rates.size(); ++r) {
      Figures f = measure(rates[r]);
      if (!f.complete) {
        std::printf("%10.0f   the download did not complete\n", rates[r]);
        allComplete = false;
        continue;
      }
      std::printf("%10.0f %16.1f %12.3f %11.2f%% (ticks %.2f%%) %8zu\n", f.rate, f.effectiveRate,
                  f.effectiveRate / f.rate, 100.0 * f.cpuShare, 100.0 * f.tickShare, f.lost);
      std::fflush(stdout);
      runs[r].push_back(f);
    }
  std::vector<std::string> keyValues;
  auto keep = [&](const std::string& key, const std::string& value) { keyValues.push_back(key + "=" + value); };
  std::printf("\nmin / median / max of %d\n%10s %22s %22s %22s %6s\n", reps, "R (B/s)", "ratio", "CPU % of a core",
              "ticks % (cross-check)", "lost");
  for (std::size_t r = 0; r < rates.size(); ++r) {
    std::vector<double> ratio, cpu, ticks;
    double lost = 0;
    for (const Figures& f : runs[r]) {
      ratio.push_back(f.effectiveRate / f.rate);
      cpu.push_back(100.0 * f.cpuShare);
      ticks.push_back(100.0 * f.tickShare);
      lost += static_cast<double>(f.lost);
    }
    if (ratio.empty()) continue;
    const std::string rate = std::to_string(static_cast<long>(rates[r]));
    const std::string ratioText = spreadText(spreadOf(ratio), "%.3f"), cpuText = spreadText(spreadOf(cpu), "%.2f"),
                      tickText = spreadText(spreadOf(ticks), "%.2f");
    std::printf("%10s %22s %22s %22s %6.0f\n", rate.c_str(), ratioText.c_str(), cpuText.c_str(), tickText.c_str(), lost);
    keep("download_ratio_" + rate, ratioText);
    keep("download_cpu_percent_" + rate, cpuText);
    keep("download_cpu_ticks_percent_" + rate, tickText);
    keep("download_lost_" + rate, std::to_string(static_cast<long>(lost)));
  }
  std::printf("\n# key=value\n");
  for (const std::string& line : keyValues) std::printf("%s\n", line.c_str());
  return allComplete ? 0 : 1;
}
