// Idle CPU and wake-ups of vostra-util where it waits for the operator with something on
// screen, measured through the end-to-end harness (the real binary in a pseudo-terminal):
//   - the main menu;
//   - List Flash Files, after a listing of the label formats from vostra-sim has come
//     to its end (the list menu waits for the next choice below the listing);
//   - terminal mode with nothing arriving and nothing typed (its loop polls the line and
//     the keyboard).
// CPU is the time on a processor of every thread of its process tree (schedstat
// nanoseconds) over the idle period, as a share of one core, with utime + stime clock
// ticks as a cross-check; wake-ups are the voluntary context switches of its threads
// (/proc/<pid>/task/*/status) over the same period, per second: a program that sleeps
// until something happens has none. The period is taken in three windows, and each
// figure is printed as min / median / max of them. Prints a table and key=value lines;
// asserts nothing.
//
//   idle_bench [--seconds S] [--util PATH]     (default 15 s in all, this build's vostra-util)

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
#include <vector>

#include "Harness.h"
#include "ProcStat.h"
#include "Spread.h"

namespace {

using namespace vostra::e2e;
using Clock = std::chrono::steady_clock;

using vostra::bench::Spread;
using vostra::bench::spreadOf;
using vostra::bench::spreadText;

constexpr int kWindows = 3;

bool mainMenuShown(const UtilProcess& util) {
  return util.row(4).find("MAIN MENU") != std::string::npos && util.row(25).find("COM1:") != std::string::npos;
}

// What the program uses while it waits, window by window: shares of one core, and
// wake-ups a second; the ticks of the whole period.
struct Idle {
  std::vector<double> cpuShare, wakeUpsPerSecond;
  double tickShare = 0;
};

// The program's idle figures over `seconds` of waiting in kWindows windows; empty when
// `reach` did not bring it to the screen to measure.
std::optional<Idle> idleFigures(UtilProcess& util, const std::function<bool()>& reach, int seconds) {
  if (!reach()) {
    std::fprintf(stderr, "the screen to measure never came:\n%s\n", util.dump().c_str());
    return std::nullopt;
  }
  util.settle(std::chrono::milliseconds(200));  // the last paint
  Idle idle;
  const double ticksBefore = vostra::bench::treeTickSeconds(util.pid());
  const auto periodStart = Clock::now();
  for (int window = 0; window < kWindows; ++window) {
    const double before = vostra::bench::treeCpuSeconds(util.pid());
    const long wokenBefore = vostra::bench::wakeUps(util.pid());
    const auto start = Clock::now();
    util.settle(std::chrono::milliseconds(seconds * 1000 / kWindows));
    const double used = vostra::bench::treeCpuSeconds(util.pid()) - before;
    const long woken = vostra::bench::wakeUps(util.pid()) - wokenBefore;
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    idle.cpuShare.push_back(used / elapsed);
    idle.wakeUpsPerSecond.push_back(static_cast<double>(woken) / elapsed);
  }
  idle.tickShare = (vostra::bench::treeTickSeconds(util.pid()) - ticksBefore) /
                   std::chrono::duration<double>(Clock::now() - periodStart).count();
  return idle;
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

std::vector<double> percent(std::vector<double> shares) {
  for (double& share : shares) share *= 100;
  return shares;
}

void report(const char* what, const std::optional<Idle>& figures) {
  if (figures)
    std::printf("%-36s %26s %%  %8.3f %%  < 1 %%  %20s /s  0 /s\n", what,
                spreadText(spreadOf(percent(figures->cpuShare)), "%.4f").c_str(), 100.0 * figures->tickShare,
                spreadText(spreadOf(figures->wakeUpsPerSecond), "%.2f").c_str());
  else
    std::printf("%-36s %26s\n", what, "n/a");
}

void keyValues(const char* name, const std::optional<Idle>& figures) {
  if (!figures) return;
  std::printf("idle_%s_cpu_percent=%s\n", name, spreadText(spreadOf(percent(figures->cpuShare)), "%.4f").c_str());
  std::printf("idle_%s_cpu_ticks_percent=%.4f\n", name, 100.0 * figures->tickShare);
  std::printf("idle_%s_wakeups_per_second=%s\n", name, spreadText(spreadOf(figures->wakeUpsPerSecond), "%.3f").c_str());
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 15;
  std::string program = VOSTRA_UTIL_PATH;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::max(kWindows, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--util") == 0) program = argv[i + 1];
  }
  std::printf("vostra-util: %s\nidle over %d s in %d windows: CPU as a share of one core, wake-ups a second,"
              " min / median / max of the windows\n\n",
              program.c_str(), seconds, kWindows);
  const auto menu = menuIdle(program, seconds);
  const auto listing = listingIdle(program, seconds);
  const auto terminal = terminalIdle(program, seconds);
  std::printf("%-36s %28s %10s %6s %22s %4s\n", "waiting in", "CPU (schedstat)", "ticks", "goal", "wake-ups", "goal");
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
