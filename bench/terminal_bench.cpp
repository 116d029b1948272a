// Terminal mode receive figures, measured in-process: runTerminal runs on the main thread
// with a console that shows nothing (the console's default backend, with a way to type
// Alt-L and Esc) and a real pseudo-terminal as COM1; a feeder thread plays the printer and
// sends bytes at a fixed rate in fixed-size bursts.
//
//   terminal_bench            the pty's own ceiling, the receive-rate search without and
//                             with logging, CPU at 11,520 B/s in-process, then the real
//                             vostra-util beside tio -x and picocom (TerminalVersus.h)
//   terminal_bench --cpu      the in-process CPU figures only
//   terminal_bench --versus-only [--util PATH] [--reps N] [--seconds S] [--no-versus-cpu]
//                  [--no-rate-search]
//                             the comparison only; --util measures another vostra-util
//
// A rate counts as sustained when, for the whole run, terminal mode shows every byte
// without its 512-byte receive queue overflowing (no condition 69) and the backlog left
// when the feeder stops is gone within 50 ms. CPU is that of the main thread only
// (RUSAGE_THREAD), so the feeder's own work is not counted. The receive queue takes what
// the line holds on every look, so a pty that hands over more than 512 bytes in one lump
// overflows it however fast the loop is: the first search measures how large those lumps
// get with a bare reader, which bounds every figure after it.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ProcStat.h"
#include "app/Session.h"
#include "platform/screen/Console.h"
#include "platform/base/ErrorCondition.h"
#include "platform/base/FileDescriptor.h"
#include "platform/screen/Terminal.h"
#include "terminal/TerminalMode.h"

#if VOSTRA_BENCH_HAS_HARNESS
#include "TerminalVersus.h"
#endif

namespace vostra {
namespace {

using Clock = std::chrono::steady_clock;

double threadCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_THREAD, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A console backend that shows nothing; its keyboard holds the keys of the run, and
// Esc once the feeder says the run is over.
class BenchTerminal final : public Terminal {
 public:
  BenchTerminal() : wake_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

  void typeFirst(KeyText key) { keys_.push_back(std::move(key)); }
  // Called from the feeder thread.
  void finish() {
    finished_ = true;
    std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(wake_.get(), &one, sizeof one);
  }
  // Set on the main thread's first key read: the channel is open and the loop runs.
  bool running() const { return running_; }
  bool finished() const { return finished_; }
  double startCpu() const { return startCpu_; }

  void present(const Screen&) override {}
  void beep() override {}
  std::optional<KeyText> readKey() override {
    if (!running_) {
      startCpu_ = threadCpuSeconds();
      running_ = true;
    }
    if (!keys_.empty()) {
      KeyText key = keys_.front();
      keys_.pop_front();
      return key;
    }
    if (finished_ && !escSent_) {
      escSent_ = true;
      return KeyText(1, '\x1b');
    }
    return std::nullopt;
  }
  void wait(const WaitRequest& request) override {
    std::vector<pollfd> fds;
    for (int fd : request.descriptors) fds.push_back({fd, POLLIN, 0});
    fds.push_back({wake_.get(), POLLIN, 0});
    ::poll(fds.data(), fds.size(), pollTimeout(request.timeout));
  }

 private:
  FileDescriptor wake_;
  std::deque<KeyText> keys_;
  std::atomic<bool> finished_{false};
  std::atomic<bool> running_{false};
  bool escSent_ = false;
  double startCpu_ = 0;
};

struct Line {
  FileDescriptor master, slave;
  std::string path;
  Line() {
    int m = -1, s = -1;
    char name[256] = {};
    if (::openpty(&m, &s, name, nullptr, nullptr) != 0) {
      std::perror("openpty");
      std::exit(1);
    }
    master.reset(m);
    slave.reset(s);
    path = name;
  }
  int unread() const {
    int count = 0;
    ::ioctl(slave.get(), FIONREAD, &count);
    return count;
  }
};

struct Run {
  double rate = 0;  // bytes per second asked for
  bool logging = false;
  std::size_t burst = 64;
  double seconds = 1.5;
};

struct Result {
  int condition = 0;         // 69 when the receive queue overflowed
  bool feederBlocked = false;
  double drainMs = 0;        // time for the backlog to go after the last burst
  double feederLateMs = 0;   // the feeder's worst lateness against its schedule
  int widestBacklog = 0;     // most bytes seen waiting on the line after a burst
  double cpuSeconds = 0;     // main thread, from the loop's start to its end
  double wallSeconds = 0;
  long bytes = 0;
  bool sustained() const { return condition == 0 && !feederBlocked && drainMs <= 50.0; }
};

// Sends `run.rate` bytes a second in bursts, then waits until the program has taken them.
void feed(Line& line, BenchTerminal& terminal, const Run& run, Result& result) {
  while (!terminal.running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::string burst(run.burst, '\0');
  for (std::size_t i = 0; i < burst.size(); ++i) burst[i] = static_cast<char>(' ' + i % 95);
  const auto start = Clock::now();
  const long total = static_cast<long>(run.rate * run.seconds);
  const auto interval = std::chrono::duration<double>(static_cast<double>(run.burst) / run.rate);
  long sent = 0;
  for (long k = 0; sent < total; ++k) {
    const auto due = start + std::chrono::duration_cast<Clock::duration>(interval * k);
    std::this_thread::sleep_until(due);
    result.feederLateMs =
        std::max(result.feederLateMs, std::chrono::duration<double, std::milli>(Clock::now() - due).count());
    std::size_t done = 0;
    while (done < burst.size()) {
      ssize_t n = ::write(line.master.get(), burst.data() + done, burst.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
      } else {
        result.feederBlocked = true;
        pollfd p{line.master.get(), POLLOUT, 0};
        ::poll(&p, 1, 100);
        if (terminal.finished()) break;
      }
    }
    if (terminal.finished()) break;
    sent += static_cast<long>(run.burst);
    result.widestBacklog = std::max(result.widestBacklog, line.unread());
  }
  const auto lastBurst = Clock::now();
  const auto giveUp = lastBurst + std::chrono::seconds(2);
  while (line.unread() > 0 && !terminal.finished() && Clock::now() < giveUp) std::this_thread::sleep_for(std::chrono::microseconds(200));
  result.drainMs = std::chrono::duration<double, std::milli>(Clock::now() - lastBurst).count();
  result.bytes = sent;
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the last queued bytes
  terminal.finish();
}

Result measure(const Run& run) {
  Line line;
  ::fcntl(line.master.get(), F_SETFL, ::fcntl(line.master.get(), F_GETFL) | O_NONBLOCK);
  ::setenv("VOSTRA_COM1", line.path.c_str(), 1);
  BenchTerminal terminal;
  if (run.logging) terminal.typeFirst(KeyText{'\0', 38});  // Alt-L
  SystemClock clock;
  Console console(terminal, clock);
  console.setViewport(2, 24);
  FileSystem fileSystem;
  Session session(console, fileSystem);
  session.settings.baudText = "19200";

  Result result;
  std::thread feeder([&] { feed(line, terminal, run, result); });
  const auto wallStart = Clock::now();
  try {
    runTerminal(session.console, session.printer, session.hostFile, openText(session.settings));
  } catch (const ErrorCondition& condition) {
    result.condition = condition.number();
    terminal.finish();
  }
  result.cpuSeconds = threadCpuSeconds() - terminal.startCpu();
  result.wallSeconds = std::chrono::duration<double>(Clock::now() - wallStart).count();
  feeder.join();
  closeAllChannels(session);
  return result;
}

// A shared machine can hold the main thread (or the kernel's delivery of pty input) off
// the processor for some milliseconds; at 200,000 B/s, 2.5 ms of that fills the 512-byte
// queue whatever the loop does. A rate counts as sustained when one of three trials
// keeps up; the number of trials used is printed.
constexpr int kAttempts = 3;

Result measureFairly(const Run& run, int& attempts) {
  Result r;
  for (attempts = 1; attempts <= kAttempts; ++attempts) {
    r = measure(run);
    if (r.sustained()) break;
  }
  attempts = std::min(attempts, kAttempts);
  return r;
}

void report(const Run& run, const Result& r, int attempts) {
  std::printf("  %9.0f B/s  burst %4zu  logging %-3s  %s (trial %d)", run.rate, run.burst, run.logging ? "on" : "off",
              r.sustained() ? "sustained" : "NOT sustained", attempts);
  if (r.condition) std::printf(" (condition %d)", r.condition);
  if (r.feederBlocked) std::printf(" (line buffer full)");
  std::printf("\n      widest backlog %d B, gone %.1f ms after the last burst, feeder up to %.2f ms late,"
              " main thread CPU %.1f%% (%.2f us a byte)\n",
              r.widestBacklog, r.drainMs, r.feederLateMs, 100.0 * r.cpuSeconds / r.wallSeconds,
              r.bytes ? 1e6 * r.cpuSeconds / static_cast<double>(r.bytes) : 0.0);
  std::fflush(stdout);
}

// The same schedule with nothing but a reader that empties the line as fast as it can:
// true when the pty never handed over more than 512 bytes at once. A bigger lump would
// overflow the receive queue whatever reads it, so this is the ceiling the line sets.
bool lineAloneKeepsUp(double rate, int& largest) {
  Line line;
  termios mode{};
  ::tcgetattr(line.slave.get(), &mode);
  ::cfmakeraw(&mode);
  ::tcsetattr(line.slave.get(), TCSANOW, &mode);
  ::fcntl(line.slave.get(), F_SETFL, ::fcntl(line.slave.get(), F_GETFL) | O_NONBLOCK);
  std::atomic<bool> done{false};
  std::thread feeder([&] {
    const std::string burst(64, 'x');
    const auto start = Clock::now();
    const auto interval = std::chrono::duration<double>(64.0 / rate);
    for (long k = 0; k < static_cast<long>(rate * 1.5 / 64); ++k) {
      std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(interval * k));
      [[maybe_unused]] auto n = ::write(line.master.get(), burst.data(), burst.size());
    }
    done = true;
  });
  largest = 0;
  char buffer[4096];
  while (!done) {
    pollfd p{line.slave.get(), POLLIN, 0};
    ::poll(&p, 1, 10);
    int got = 0;
    for (ssize_t n; (n = ::read(line.slave.get(), buffer, sizeof buffer)) > 0;) got += static_cast<int>(n);
    largest = std::max(largest, got);
  }
  feeder.join();
  return largest <= 512;
}

// The highest rate that passes `trial`: doubling up to the first failure, then halving the gap.
template <typename Trial>
double searchRate(Trial trial) {
  double good = 0, bad = 0;
  for (double rate = 25'000; rate <= 12'800'000; rate *= 2) {
    if (!trial(rate)) {
      bad = rate;
      break;
    }
    good = rate;
  }
  if (bad == 0) return good;
  for (int step = 0; step < 5; ++step) {
    double rate = (good + bad) / 2;
    (trial(rate) ? good : bad) = rate;
  }
  return good;
}

// One rate of terminal mode, reported; the cost per byte of the best sustained run is kept.
auto terminalTrial(bool logging, double& microsecondsPerByte) {
  return [logging, &microsecondsPerByte](double rate) {
    Run run{rate, logging};
    int attempts = 0;
    Result r = measureFairly(run, attempts);
    report(run, r, attempts);
    if (r.sustained() && r.bytes > 0) microsecondsPerByte = 1e6 * r.cpuSeconds / static_cast<double>(r.bytes);
    return r.sustained();
  };
}

bool lineTrial(double rate) {
  int largest = 0;
  bool ok = false;
  for (int attempt = 1; attempt <= kAttempts && !ok; ++attempt) ok = lineAloneKeepsUp(rate, largest);
  std::printf("  %9.0f B/s  line alone: largest lump %d B  %s\n", rate, largest, ok ? "fits the queue" : "TOO BIG");
  std::fflush(stdout);
  return ok;
}

}  // namespace
}  // namespace vostra

int main(int argc, char** argv) {
  using namespace vostra;
  bool cpuOnly = false, versusOnly = false;
#if VOSTRA_BENCH_HAS_HARNESS
  bench::VersusOptions versus;
#endif
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--cpu") cpuOnly = true;
    if (arg == "--versus-only") versusOnly = true;
#if VOSTRA_BENCH_HAS_HARNESS
    if (arg == "--util" && i + 1 < argc) versus.util = argv[++i];
    if (arg == "--reps" && i + 1 < argc) versus.repetitions = std::max(1, std::atoi(argv[++i]));
    if (arg == "--seconds" && i + 1 < argc) versus.seconds = std::max(0.5, std::atof(argv[++i]));
    if (arg == "--no-versus-cpu") versus.cpu = false;
    if (arg == "--no-rate-search") versus.rateSearch = false;
    if (arg == "--only" && i + 1 < argc) versus.only = argv[++i];
#endif
  }
  const auto directory = std::filesystem::temp_directory_path() / ("vostra-terminal-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(directory);
  std::filesystem::current_path(directory);

  std::printf("terminal mode: runTerminal in-process with a console that shows nothing, COM1 on a pty;\n"
              "the last section runs the real vostra-util, tio -x and picocom in a pty instead\n");
#ifdef NDEBUG
  std::printf("build: optimised\n");
#else
  std::printf("build: debug (figures are lower than those of a release build)\n");
#endif
  double line = 0, off = 0, on = 0, costOff = 0, costOn = 0;
  if (!cpuOnly && !versusOnly) {
    std::printf("\nthe pty alone (bursts of 64 B, a bare reader; 3 trials a rate):\n");
    line = searchRate(lineTrial);
    std::printf("\nreceive rate, logging off:\n");
    off = searchRate(terminalTrial(false, costOff));
    std::printf("\nreceive rate, logging on (LOG.DAT in %s):\n", directory.c_str());
    on = searchRate(terminalTrial(true, costOn));
  }

  if (!versusOnly) {
    std::printf("\nCPU at 11,520 B/s for 3 s:\n");
    for (std::size_t burst : {1, 16}) {
      for (bool logging : {false, true}) {
        Run run{11'520, logging, burst, 3.0};
        int attempts = 0;
        Result r = measureFairly(run, attempts);
        report(run, r, attempts);
      }
    }
  }

  if (!cpuOnly && !versusOnly) {
    std::printf("\nhighest sustained receive rate: %.0f B/s logging off, %.0f B/s logging on (goal >= 200000)\n",
                off, on);
    std::printf("the pty alone stays within 512-byte lumps up to %.0f B/s on this machine\n", line);
    std::printf("main thread CPU per byte: %.2f us logging off, %.2f us logging on"
                " (the loop alone could show %.0f and %.0f B/s)\n",
                costOff, costOn, costOff > 0 ? 1e6 / costOff : 0.0, costOn > 0 ? 1e6 / costOn : 0.0);
  }
  std::filesystem::current_path("/");
  std::filesystem::remove_all(directory);
#if VOSTRA_BENCH_HAS_HARNESS
  if (!cpuOnly) bench::runVersus(versus);
#else
  std::printf("\nthe comparison with tio and picocom needs the end-to-end harness (VOSTRA_TESTS=ON)\n");
#endif
  return 0;
}
