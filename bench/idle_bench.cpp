// Idle CPU and wake-ups of vostra-util where it waits for the operator with something on
// screen, measured through the end-to-end harness (the real binary in a pseudo-terminal):
//   - the main menu;
//   - List Flash Files, after a listing of the label formats from vostra-sim has come
//     to its end (the list menu waits for the next choice below the listing);
//   - terminal mode with nothing arriving and nothing typed (its loop polls the line and
//     the keyboard).
// CPU is the time on a processor from /proc/<pid>/schedstat (nanoseconds; clock ticks of
// /proc/<pid>/stat where it is missing) over the idle period, as a share of one core;
// wake-ups are the voluntary context switches of its threads (/proc/<pid>/task/*/status)
// over the same period, per second: a program that sleeps until something happens has
// none. Prints a table and key=value lines; asserts nothing.
//
//   idle_bench [--seconds S] [--util PATH]     (default 30 s, this build's vostra-util)

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#if VOSTRA_BENCH_HAS_HARNESS

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "Harness.h"
#include "ProcStat.h"

namespace {

using namespace vostra::e2e;
using Clock = std::chrono::steady_clock;

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Seconds `pid` has spent on a processor: the first field of schedstat, else utime +
// stime of stat.
double cpuSeconds(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  if (std::string sched = readFile(proc + "/schedstat"); !sched.empty()) return std::stod(sched) / 1e9;
  return vostra::bench::statCpuSeconds(pid);
}

bool mainMenuShown(const UtilProcess& util) {
  return util.row(4).find("MAIN MENU") != std::string::npos && util.row(25).find("COM1:") != std::string::npos;
}

// What the program uses while it waits: a share of one core, and wake-ups a second.
struct Idle {
  double cpuShare = 0;
  double wakeUpsPerSecond = 0;
};

// The program's idle figures over `seconds` of waiting; empty when `reach` did not bring
// it to the screen to measure.
std::optional<Idle> idleFigures(UtilProcess& util, const std::function<bool()>& reach, int seconds) {
  if (!reach()) {
    std::fprintf(stderr, "the screen to measure never came:\n%s\n", util.dump().c_str());
    return std::nullopt;
  }
  util.settle(std::chrono::milliseconds(200));  // the last paint
  const double before = cpuSeconds(util.pid());
  const long wokenBefore = vostra::bench::wakeUps(util.pid());
  const auto start = Clock::now();
  util.settle(std::chrono::milliseconds(seconds * 1000));
  const double used = cpuSeconds(util.pid()) - before;
  const long woken = vostra::bench::wakeUps(util.pid()) - wokenBefore;
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  return Idle{used / elapsed, static_cast<double>(woken) / elapsed};
}

UtilProcess::Options utilOptions(const std::string& program) {
  UtilProcess::Options options;
  options.program = program;
  return options;
}

// The utility on a printer pty that takes every byte, idle where `reach` leads, then ended.
std::optional<Idle> idleOnPrinterPty(const std::string& program, int seconds,
                                     const std::function<bool(UtilProcess&)>& reach) {
  PrinterPty printer;
  UtilProcess::Options options = utilOptions(program);
  options.environment.push_back(printer.environment());
  UtilProcess util(options);
  util.alsoDrain(printer);
  auto figures = idleFigures(util, [&] { return reach(util); }, seconds);
  util.signal(SIGTERM);
  util.waitExit();
  return figures;
}

std::optional<Idle> menuIdle(const std::string& program, int seconds) {
  return idleOnPrinterPty(program, seconds,
                          [](UtilProcess& util) { return util.waitUntil([&] { return mainMenuShown(util); }); });
}

std::optional<Idle> listingIdle(const std::string& program, int seconds) {
  if (!SimulatorProcess::available()) {
    std::fprintf(stderr, "vostra-sim is not built (%s)\n", VOSTRA_SIM_PATH);
    return std::nullopt;
  }
  SimulatorProcess sim;
  UtilProcess::Options options = utilOptions(program);
  options.environment.push_back(sim.environment());
  UtilProcess util(options);
  util.alsoDrain(sim);
  const std::string rule = utf8FromCp437(std::string(80, '\xC4'));
  auto reach = [&] {
    if (!util.waitUntil([&] { return mainMenuShown(util); })) return false;
    util.keyEnter();  // " Flash Programming"
    if (!util.waitForTextAt(4, 17, " FLASH PROGRAMMING")) return false;
    util.keyEnter();  // "List Flash Files"
    if (!util.waitForTextAt(6, 56, " LIST FLASH FILES ")) return false;
    util.keyEnter();  // label formats
    // The listing has ended when the list menu stands again without the mark of the
    // chosen item, the listing between its rules.
    return util.waitUntil([&] {
      return util.text(13, 1, 10) == "B LBL DEMO" && util.text(8, 55, 55) != "<" && util.row(12) == rule &&
             util.row(24) == rule;
    });
  };
  auto figures = idleFigures(util, reach, seconds);
  util.signal(SIGTERM);
  util.waitExit();
  return figures;
}

std::optional<Idle> terminalIdle(const std::string& program, int seconds) {
  return idleOnPrinterPty(program, seconds, [](UtilProcess& util) {
    if (!util.waitUntil([&] { return mainMenuShown(util); })) return false;
    util.keyDown();
    util.keyEnter();  // "   Terminal Mode  "
    return util.waitForText(2, "<Alt><1> = Transmit <Esc> Character") &&
           util.waitForText(22, utf8FromCp437("\xC8\xCD"));
  });
}

void report(const char* what, const std::optional<Idle>& figures) {
  if (figures)
    std::printf("%-40s %9.3f %%  < 1 %%  %9.2f /s  0 /s\n", what, 100.0 * figures->cpuShare, figures->wakeUpsPerSecond);
  else
    std::printf("%-40s %11s\n", what, "n/a");
}

void keyValues(const char* name, const std::optional<Idle>& figures) {
  if (!figures) return;
  std::printf("idle_%s_cpu_percent=%.4f\n", name, 100.0 * figures->cpuShare);
  std::printf("idle_%s_wakeups_per_second=%.3f\n", name, figures->wakeUpsPerSecond);
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 30;
  std::string program = VOSTRA_UTIL_PATH;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--util") == 0) program = argv[i + 1];
  }
  std::printf("vostra-util: %s\nidle over %d s: CPU as a share of one core, wake-ups a second\n\n", program.c_str(),
              seconds);
  const auto menu = menuIdle(program, seconds);
  const auto listing = listingIdle(program, seconds);
  const auto terminal = terminalIdle(program, seconds);
  std::printf("%-40s %11s %6s %12s %4s\n", "waiting in", "CPU", "goal", "wake-ups", "goal");
  report("the main menu", menu);
  report("List Flash Files, a listing shown", listing);
  report("terminal mode, nothing arriving", terminal);
  std::printf("\n# key=value\n");
  keyValues("menu", menu);
  keyValues("listing", listing);
  keyValues("terminal", terminal);
  return menu && listing && terminal ? 0 : 1;
}

#else

int main() {
  std::fprintf(stderr, "idle_bench was built without the end-to-end harness (VOSTRA_TESTS=OFF)\n");
  return 1;
}

#endif
