// Terminal mode's receive figures. In-process first: runTerminal on the main thread with
// a console that shows nothing (the console's default backend, with a way to type Alt-L
// and Esc) and a real pseudo-terminal as COM1, a feeder thread playing the printer at a
// fixed rate in 64-byte writes; what the loop costs a byte on the main thread, and the
// rate at which that cost would fill a processor: the loop's own ceiling, apart from the
// machine's scheduling. Then the real programs (VersusRun.h): CPU a byte beside tio -x
// and picocom, and the share of trials received whole, band by band, beside bare_reader.
//
//   terminal_bench            both parts
//   terminal_bench --cpu      the in-process part only
//   terminal_bench --versus-only [--util PATH] [--reps N] [--seconds S] [--no-versus-cpu]
//                  [--no-pass-rates] [--rounds N] [--trial-seconds S] [--only NAME]
//                             the real programs only; --util measures another vostra-util
//
// In-process, a trial is sustained when for the whole feed terminal mode shows every byte
// without its 512-byte receive queue overflowing (no condition 69) and the backlog left
// when the feeder stops is gone within 50 ms. CPU is that of the main thread only (its
// schedstat), so the feeder's own work is not counted.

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
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "PacedWrites.h"
#include "ProcStat.h"
#include "Spread.h"
#include "app/Session.h"
#include "platform/screen/Console.h"
#include "platform/base/ErrorCondition.h"
#include "platform/base/FileDescriptor.h"
#include "platform/screen/Terminal.h"
#include "terminal/TerminalMode.h"

#if VOSTRA_BENCH_HAS_HARNESS
#include "VersusRun.h"
#endif

namespace vostra {
namespace {

using Clock = std::chrono::steady_clock;

// The calling thread's time on a processor (schedstat nanoseconds).
double threadCpuSeconds() {
  std::istringstream sched(bench::readProcFile("/proc/thread-self/schedstat"));
  double nanoseconds = 0;
  sched >> nanoseconds;
  return nanoseconds / 1e9;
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
  bench::Lateness writer;    // the feeder's lateness against its schedule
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
  const long total = static_cast<long>(run.rate * run.seconds);
  bench::WriteSchedule schedule(Clock::now(), std::chrono::duration<double>(static_cast<double>(run.burst) / run.rate));
  long sent = 0;
  for (std::size_t k = 0; sent < total; ++k) {
    schedule.waitFor(k);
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
  result.writer = schedule.lateness();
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

void report(const Run& run, const Result& r) {
  std::printf("  %9.0f B/s  burst %4zu  logging %-3s  %s", run.rate, run.burst, run.logging ? "on" : "off",
              r.sustained() ? "sustained" : "NOT sustained");
  if (r.condition) std::printf(" (condition %d)", r.condition);
  if (r.feederBlocked) std::printf(" (line buffer full)");
  std::printf("\n      widest backlog %d B, gone %.1f ms after the last burst, feeder late %.1f us median, %.0f us max;"
              " main thread CPU %.1f%% (%.3f us a byte)\n",
              r.widestBacklog, r.drainMs, r.writer.medianUs, r.writer.maxUs, 100.0 * r.cpuSeconds / r.wallSeconds,
              r.bytes ? 1e6 * r.cpuSeconds / static_cast<double>(r.bytes) : 0.0);
  std::fflush(stdout);
}

// The loop's cost a byte at `rate` over `trials` trials with logging off and on, taking
// turns; min / median / max, and the rate at which the median cost fills a processor.
void loopCost(double rate, int trials) {
  std::vector<double> cost[2];
  int sustained[2] = {0, 0};
  std::printf("\nin-process, %.0f B/s in 64-byte writes, %d trials of 1 s each, logging off and on in turn:\n", rate, trials);
  for (int trial = 0; trial < trials; ++trial)
    for (bool logging : {false, true}) {
      const Run run{rate, logging, 64, 1.0};
      const Result r = measure(run);
      report(run, r);
      sustained[logging] += r.sustained();
      if (r.bytes > 0 && r.condition == 0) cost[logging].push_back(1e6 * r.cpuSeconds / static_cast<double>(r.bytes));
    }
  std::printf("\n# key=value\n");
  for (bool logging : {false, true}) {
    const bench::Spread s = bench::spreadOf(cost[logging]);
    const char* mode = logging ? "on" : "off";
    std::printf("inprocess_us_per_byte_logging_%s=%s\n", mode, bench::spreadText(s, "%.3f").c_str());
    std::printf("inprocess_ceiling_logging_%s=%.0f %.0f %.0f\n", mode, s.max > 0 ? 1e6 / s.max : 0.0,
                s.median > 0 ? 1e6 / s.median : 0.0, s.min > 0 ? 1e6 / s.min : 0.0);
    std::printf("inprocess_sustained_logging_%s=%d %d\n", mode, sustained[logging], trials);
  }
  std::fflush(stdout);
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
    if (arg == "--no-pass-rates") versus.passRates = false;
    if (arg == "--rounds" && i + 1 < argc) versus.rounds = std::max(1, std::atoi(argv[++i]));
    if (arg == "--trial-seconds" && i + 1 < argc) versus.trialSeconds = std::max(0.2, std::atof(argv[++i]));
    if (arg == "--only" && i + 1 < argc) versus.only = argv[++i];
#endif
  }
  const auto directory = std::filesystem::temp_directory_path() / ("vostra-terminal-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(directory);
  std::filesystem::current_path(directory);

  std::printf("terminal mode: runTerminal in-process with a console that shows nothing, COM1 on a pty;\n"
              "then the real vostra-util beside tio -x, picocom and bare_reader, each in a pty\n");
#ifdef NDEBUG
  std::printf("build: optimised\n");
#else
  std::printf("build: debug (figures are lower than those of a release build)\n");
#endif
  if (!versusOnly) loopCost(200'000, 5);
  std::filesystem::current_path("/");
  std::filesystem::remove_all(directory);
#if VOSTRA_BENCH_HAS_HARNESS
  if (!cpuOnly) bench::runVersus(versus);
#else
  std::printf("\nthe comparison with tio and picocom needs the end-to-end harness (VOSTRA_TESTS=ON)\n");
#endif
  return 0;
}
