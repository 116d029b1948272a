// Whole-program figures for vostra-util at start-up and at rest, beside the serial
// terminals an operator knows, each in a pseudo-terminal of the end-to-end harness (the
// binary in a pty of 80 x 25, read through libvterm), all in the same run:
//   - time from the fork to the first complete screen (vostra-util: the StatusLine
//     present up to its last, inverse, cell in column 77; picocom: "Terminal ready";
//     tio -x: "Connected"; terminfo_floor, the least a terminfo program does before a
//     first screen of that size: the same StatusLine), 20 runs each, all taking turns
//     run by run so that the machine's load falls on all of them alike; median,
//     fastest and slowest;
//   - peak resident memory (VmHWM) of each once it is ready, median of the same runs;
//   - CPU used by vostra-util's idle main menu, three starts of 4 seconds each (schedstat
//     nanoseconds of the process tree, and utime + stime ticks as a cross-check);
//   - vostra-util's peak resident memory after start-up and the idle period, each start.
// Prints a table and key=value lines for bench/run; asserts nothing. Run the release
// build for figures worth quoting.
//
//   startup_bench [--runs N] [--idle SECONDS] [--util PATH]   (PATH: another build's vostra-util;
//                                                             SECONDS: of each of the three idle starts)

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#if VOSTRA_BENCH_HAS_HARNESS

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "ProcStat.h"
#include "Spread.h"
#include "UtilProcess.h"
#include "support/RawPty.h"

namespace {

using namespace vostra::e2e;
using vostra::bench::readProcFile;
using vostra::bench::Spread;
using vostra::bench::spreadOf;
using vostra::bench::spreadText;
using vostra::bench::treeCpuSeconds;
using Clock = std::chrono::steady_clock;

const std::string kStatusLine = " [COM1:9600,N,8,1], Normal Graphics, Save with DOS Filename" + std::string(17, ' ');

bool firstScreenComplete(UtilProcess& util) {
  return util.text(25, 2, 77) == kStatusLine && isInverse(util.cell(25, 77));
}

// A "VmHWM:" style line of /proc/<pid>/status, in kB; -1 when absent.
long statusKilobytes(pid_t pid, const std::string& key) {
  const std::string status = readProcFile("/proc/" + std::to_string(pid) + "/status");
  const std::size_t at = status.find("\n" + key + ":");
  return at == std::string::npos ? -1 : std::stol(status.substr(at + key.size() + 2));
}

void endProgram(UtilProcess& util) {
  util.signal(SIGTERM);
  util.waitExit();
}

// One program measured from its start to its first complete screen.
struct Contender {
  std::string name;  // as printed, and in the keys: vostra, picocom, tio
  UtilProcess::Options options;
  std::function<bool(UtilProcess&)> ready;
  std::vector<double> milliseconds;  // one a run that got ready
  std::vector<double> cpuMilliseconds;  // what the program itself spent on a processor by then
  std::vector<double> peakKilobytes;
  int failures = 0;
};

// The three contenders; picocom and tio open `line`, vostra-util has no port to open
// before its first screen.
std::vector<Contender> contenders(const vostra::testing::RawPty& line, const std::string& util) {
  auto banner = [](std::string text) {
    return [text](UtilProcess& util) { return util.output().find(text) != std::string::npos; };
  };
  std::vector<Contender> all;
  UtilProcess::Options ours;
  ours.program = util;
  all.push_back({"vostra", ours, firstScreenComplete, {}, {}, {}, 0});
  UtilProcess::Options floor;
  floor.program = VOSTRA_TERMINFO_FLOOR_PATH;
  all.push_back({"floor", floor, firstScreenComplete, {}, {}, {}, 0});
  for (const char* program : {"picocom", "tio"}) {
    const std::string path = "/usr/bin/" + std::string(program);
    if (::access(path.c_str(), X_OK) != 0) {
      std::printf("%s is not installed: no figures for it (apt-get install %s)\n", program, program);
      continue;
    }
    UtilProcess::Options options;
    options.program = path;
    options.arguments = program == std::string("tio") ? std::vector<std::string>{"-x", line.slavePath}
                                                      : std::vector<std::string>{"-b", "115200", line.slavePath};
    all.push_back({program, options, banner(program == std::string("tio") ? "Connected" : "Terminal ready"), {}, {}, {}, 0});
  }
  return all;
}

void startOnce(Contender& who) {
  const auto start = Clock::now();
  UtilProcess util(who.options);
  if (!util.waitUntil([&] { return who.ready(util); })) {
    ++who.failures;
    endProgram(util);
    return;
  }
  who.milliseconds.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  who.cpuMilliseconds.push_back(treeCpuSeconds(util.pid()) * 1000);
  util.settle(milliseconds(100));  // what it does right after its first screen counts too
  who.peakKilobytes.push_back(static_cast<double>(statusKilobytes(util.pid(), "VmHWM")));
  endProgram(util);
}

struct IdleFigures {
  bool started = false;
  double cpuPercent = 0;  // from schedstat
  double cpuTicks = 0;    // utime + stime over the same period: the cross-check
  long peakKilobytes = -1;
};

IdleFigures measureIdle(const std::string& program, int seconds) {
  IdleFigures result;
  UtilProcess::Options options;
  options.program = program;
  UtilProcess util(options);
  if (!util.waitUntil([&] { return firstScreenComplete(util); })) return result;
  result.started = true;
  util.settle(milliseconds(200));  // let the first paint finish
  const double cpuBefore = treeCpuSeconds(util.pid());
  const double ticksBefore = vostra::bench::treeTickSeconds(util.pid());
  const auto start = Clock::now();
  util.settle(milliseconds(seconds * 1000));
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  result.cpuPercent = 100.0 * (treeCpuSeconds(util.pid()) - cpuBefore) / wall;
  result.cpuTicks = (vostra::bench::treeTickSeconds(util.pid()) - ticksBefore) * static_cast<double>(::sysconf(_SC_CLK_TCK));
  result.peakKilobytes = statusKilobytes(util.pid(), "VmHWM");
  endProgram(util);
  return result;
}

void printStartup(const Contender& who, int runs) {
  const Spread time = spreadOf(who.milliseconds);
  const Spread memory = spreadOf(who.peakKilobytes);
  if (who.milliseconds.empty()) {
    std::printf("%-10s never ready in %d runs\n", who.name.c_str(), runs);
    return;
  }
  const Spread cpu = spreadOf(who.cpuMilliseconds);
  std::printf("%-10s %8.2f %8.2f %8.2f ms %9.2f %6.2f %6.2f ms %9.2f %6.2f %6.2f MB\n", who.name.c_str(), time.min,
              time.median, time.max, cpu.min, cpu.median, cpu.max, memory.min / 1024, memory.median / 1024,
              memory.max / 1024);
}

void printKeys(const Contender& who) {
  const Spread time = spreadOf(who.milliseconds);
  const Spread memory = spreadOf(who.peakKilobytes);
  if (who.milliseconds.empty()) return;
  std::printf("startup_ms_%s=%.2f %.2f %.2f\n", who.name.c_str(), time.min, time.median, time.max);
  const Spread cpu = spreadOf(who.cpuMilliseconds);
  std::printf("startup_cpu_ms_%s=%.2f %.2f %.2f\n", who.name.c_str(), cpu.min, cpu.median, cpu.max);
  std::printf("startup_peak_mb_%s=%.2f %.2f %.2f\n", who.name.c_str(), memory.min / 1024, memory.median / 1024,
              memory.max / 1024);
  std::printf("startup_failures_%s=%d\n", who.name.c_str(), who.failures);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 20;
  int idleSeconds = 4;
  constexpr int kIdleStarts = 3;
  std::string util = VOSTRA_UTIL_PATH;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--util") == 0) util = argv[i + 1];
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--idle") == 0) idleSeconds = std::max(1, std::atoi(argv[i + 1]));
  }
  std::printf("vostra-util: %s\n\n", util.c_str());
  const vostra::testing::RawPty line = vostra::testing::openRawPty();
  std::vector<Contender> all = contenders(line, util);
  for (int run = 0; run < runs; ++run)
    for (Contender& who : all) startOnce(who);
  std::vector<double> idleCpu, idlePeak;
  double idleTicks = 0;
  bool idleStarted = true;
  for (int start = 0; start < kIdleStarts; ++start) {
    const IdleFigures idle = measureIdle(util, idleSeconds);
    idleStarted = idleStarted && idle.started;
    if (!idle.started) continue;
    idleCpu.push_back(idle.cpuPercent);
    idlePeak.push_back(static_cast<double>(idle.peakKilobytes) / 1024.0);
    idleTicks += idle.cpuTicks;
  }

  std::printf("first complete screen and peak resident memory (VmHWM) when ready, %d runs each, taking turns\n", runs);
  std::printf("%-10s %29s    %26s    %23s\n", "", "to the first screen", "CPU by then (schedstat)", "peak memory");
  std::printf("%-10s %8s %8s %8s    %9s %6s %6s    %9s %6s %6s\n", "program", "fastest", "median", "slowest", "least",
              "median", "most", "least", "median", "most");
  for (const Contender& who : all) printStartup(who, runs);
  if (idleStarted) {
    std::printf("\nidle main menu CPU, %d starts of %d s: %s %% of one core (schedstat, min / median / max);"
                " %.0f clock ticks in all (utime + stime)\n",
                kIdleStarts, idleSeconds, spreadText(spreadOf(idleCpu), "%.3f").c_str(), idleTicks);
    std::printf("peak resident memory (VmHWM) after the idle period: %s MB\n", spreadText(spreadOf(idlePeak)).c_str());
  }
  std::printf("\n");
  for (const Contender& who : all) printKeys(who);
  if (idleStarted) {
    std::printf("idle_menu_cpu_percent=%s\n", spreadText(spreadOf(idleCpu), "%.3f").c_str());
    std::printf("idle_menu_cpu_ticks=%.0f\n", idleTicks);
    std::printf("idle_peak_mb=%s\n", spreadText(spreadOf(idlePeak)).c_str());
  }
  const bool failed = all.front().failures > 0 || !idleStarted;
  if (all.front().failures > 0) std::printf("\n%d start-up runs never showed the complete first screen\n", all.front().failures);
  if (!idleStarted) std::printf("\nthe idle run never showed the complete first screen\n");
  return failed ? 1 : 0;
}

#else

int main() {
  std::fprintf(stderr, "startup_bench was built without the end-to-end harness (VOSTRA_TESTS=OFF)\n");
  return 1;
}

#endif
