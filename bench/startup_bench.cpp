// Whole-program figures for vostra-util at start-up and at rest, measured through the
// end-to-end harness (the binary in a pseudo-terminal, read through libvterm):
//   - time from starting the process to the first complete screen (the StatusLine
//     present up to its last, inverse, cell in column 77), median of 20 runs;
//   - CPU used by the idle main menu over 10 seconds (utime + stime of the process);
//   - peak resident memory (VmHWM) after start-up and the idle period.
// Prints a table; asserts nothing. Run the release build for figures worth quoting.
//
//   startup_bench [--runs N] [--idle SECONDS]

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#if VOSTRA_BENCH_HAS_HARNESS

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <vector>

#include "UtilProcess.h"

namespace {

using namespace vostra::e2e;
using Clock = std::chrono::steady_clock;

const std::string kStatusLine = " [COM1:9600,N,8,1], Normal Graphics, Save with DOS Filename" + std::string(17, ' ');

bool firstScreenComplete(UtilProcess& util) {
  return util.text(25, 2, 77) == kStatusLine && isInverse(util.cell(25, 77));
}

// utime + stime of `pid`, in clock ticks (fields 14 and 15 of /proc/<pid>/stat).
long cpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));  // after "pid (comm) "
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; fields >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) {
      stime = std::stol(field);
      break;
    }
  }
  return utime + stime;
}

// A "VmHWM:" style line of /proc/<pid>/status, in kB; -1 when absent.
long statusKilobytes(pid_t pid, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(key + ":")) return std::stol(line.substr(key.size() + 1));
  return -1;
}

void endProgram(UtilProcess& util) {
  util.signal(SIGTERM);
  util.waitExit();
}

struct StartupTimes {
  double median = 0, min = 0, max = 0;
  int failures = 0;
};

StartupTimes measureStartup(int runs) {
  std::vector<double> times;
  StartupTimes result;
  for (int i = 0; i < runs; ++i) {
    auto start = Clock::now();
    UtilProcess util;
    bool complete = util.waitUntil([&] { return firstScreenComplete(util); });
    auto elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (complete)
      times.push_back(elapsed);
    else
      ++result.failures;
    endProgram(util);
  }
  if (times.empty()) return result;
  std::sort(times.begin(), times.end());
  result.median = times.size() % 2 ? times[times.size() / 2]
                                   : (times[times.size() / 2 - 1] + times[times.size() / 2]) / 2;
  result.min = times.front();
  result.max = times.back();
  return result;
}

struct IdleFigures {
  bool started = false;
  double cpuPercent = 0;
  long cpuTicks = 0;  // the measure's resolution is one tick (usually 10 ms)
  long peakKilobytes = -1;
};

IdleFigures measureIdle(int seconds) {
  IdleFigures result;
  UtilProcess util;
  if (!util.waitUntil([&] { return firstScreenComplete(util); })) return result;
  result.started = true;
  util.settle(milliseconds(200));  // let the first paint finish
  long before = cpuTicks(util.pid());
  auto start = Clock::now();
  util.settle(milliseconds(seconds * 1000));
  long after = cpuTicks(util.pid());
  double wall = std::chrono::duration<double>(Clock::now() - start).count();
  result.cpuTicks = after - before;
  result.cpuPercent = 100.0 * static_cast<double>(after - before) / static_cast<double>(::sysconf(_SC_CLK_TCK)) / wall;
  result.peakKilobytes = statusKilobytes(util.pid(), "VmHWM");
  endProgram(util);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 20;
  int idleSeconds = 10;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--idle") == 0) idleSeconds = std::max(1, std::atoi(argv[i + 1]));
  }
  std::printf("vostra-util: %s\n\n", VOSTRA_UTIL_PATH);
  StartupTimes startup = measureStartup(runs);
  IdleFigures idle = measureIdle(idleSeconds);

  std::printf("%-44s %14s %10s\n", "figure", "measured", "goal");
  if (startup.failures < runs) {
    std::printf("%-44s %11.1f ms %10s\n", ("first complete screen, median of " + std::to_string(runs)).c_str(),
                startup.median, "< 50 ms");
    std::printf("%-44s %6.1f-%5.1f ms %10s\n", "  fastest - slowest", startup.min, startup.max, "");
  }
  if (idle.started) {
    std::printf("%-44s %12.2f %% %10s\n", ("idle main menu CPU over " + std::to_string(idleSeconds) + " s").c_str(),
                idle.cpuPercent, "< 1 %");
    std::printf("%-44s %11ld    %10s\n", "  clock ticks used (1 tick = 1/CLK_TCK s)", idle.cpuTicks, "");
    std::printf("%-44s %11.1f MB %10s\n", "peak resident memory (VmHWM)",
                static_cast<double>(idle.peakKilobytes) / 1024.0, "< 8 MB");
  }
  if (startup.failures > 0) std::printf("\n%d start-up runs never showed the complete first screen\n", startup.failures);
  if (!idle.started) std::printf("\nthe idle run never showed the complete first screen\n");
  return startup.failures > 0 || !idle.started ? 1 : 0;
}

#else

int main() {
  std::fprintf(stderr, "startup_bench was built without the end-to-end harness (VOSTRA_TESTS=OFF)\n");
  return 1;
}

#endif
