/*
 * Measures first and reports last. runVersus picks the contenders that are installed, lets
 * cpuSegments fill one CpuTable over the repetitions, then gathers pass rates and idle wake-ups,
 * and prints only when all of that is done. printCpu and cpuKeyValues walk the same conditions
 * over the same table, one for people and one for scripts, and find entries with cpuKey from
 * program kind, condition and logging. A combination that was not measured has no entry, so both
 * look up with find and cope with a miss.
 */
#pragma once
// terminal_bench's comparison of the real programs, all in one run: CPU a byte received
// beside tio -x and picocom (VersusCpu.h), five repetitions with the programs taking
// turns; the pass rates beside bare_reader (PassRates.h); the idle wake-ups of tio -x and
// picocom. Prints tables and versus_* key=value lines, every figure as min / median / max
// of its repetitions (a pass rate: passed, trials and its 95 % interval).

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "PassRates.h"
#include "VersusCpu.h"

#ifndef VOSTRA_BARE_READER_PATH
#error "VOSTRA_BARE_READER_PATH must name the bare_reader binary"
#endif

namespace vostra::bench {

// The switches cover the CPU figures and the pass rates only; the idle wake-ups of the selected
// tools are measured even with both off.
struct VersusOptions {
  std::string util = VOSTRA_UTIL_PATH;
  std::string bare = VOSTRA_BARE_READER_PATH;
  int repetitions = 5;
  double seconds = 2;        // a CPU condition
  bool cpu = true;           // the CPU figures
  bool passRates = true;     // the pass rates beside bare_reader
  int rounds = 10;           // trials a band and program
  double trialSeconds = 1.0;
  // Compared exactly with the contender's name. Naming a program other than vostra-util also turns
  // the pass rates off, since they need it.
  std::string only;          // one contender's name ("vostra-util", "tio -x", "picocom"); empty: all
};

inline void printCpu(const std::vector<Contender>& present, const CpuTable& cpu, int repetitions) {
  std::printf("\n  CPU us a byte received, whole process tree, schedstat: min / median / max of %d\n", repetitions);
  std::printf("  %-38s", "");
  for (const Contender& who : present) std::printf(" %22s", who.name.c_str());
  std::printf("   ours / picocom, paired   ticks / schedstat, all repetitions   writer late us (median / max), late writes\n");
  for (bool logging : {false, true}) {
    for (const Condition& c : kCpuConditions) {
      std::printf("  %6.0f B/s, %2zu-byte writes, logging %-3s", c.rate, c.burst, logging ? "on" : "off");
      // Pooled over the programs of the row: the lateness belongs to the writer feeding the line,
      // so the row shows one figure for it.
      std::vector<double> lateMedians, lateMaxima;
      std::size_t writes = 0, late = 0;
      std::string ticks;
      for (const Contender& who : present) {
        auto found = cpu.find(cpuKey(who.kind, c, logging));
        if (found == cpu.end()) {
          std::printf(" %22s", "n/a");
          continue;
        }
        const CpuFigures& f = found->second;
        std::printf(" %22s", spreadText(spreadOf(valuesOf(f.usPerByte))).c_str());
        // Tick time over schedstat time, one ratio a program in column order: 0.30 s of ticks
        // against 0.25 s gives 1.20. A program shown as n/a adds no ratio, and zero schedstat time
        // prints 0.00.
        char ratio[24];
        std::snprintf(ratio, sizeof ratio, "%s%.2f", ticks.empty() ? "" : " ",
                      f.schedSeconds > 0 ? f.tickSeconds / f.schedSeconds : 0.0);
        ticks += ratio;
        lateMedians.insert(lateMedians.end(), f.writerMedianUs.begin(), f.writerMedianUs.end());
        lateMaxima.insert(lateMaxima.end(), f.writerMaxUs.begin(), f.writerMaxUs.end());
        writes += f.writes;
        late += f.writesLate;
      }
      auto ours = cpu.find(cpuKey(Kind::vostra, c, logging));
      auto theirs = cpu.find(cpuKey(Kind::picocom, c, logging));
      if (ours != cpu.end() && theirs != cpu.end())
        std::printf("   %s", spreadText(spreadOf(pairedRatios(ours->second, theirs->second))).c_str());
      // The median is taken over the repetitions' medians, not over single writes; the maximum is
      // the worst write of any program in the row.
      std::printf("   %s   %.1f / %.0f, %zu of %zu\n", ticks.c_str(), spreadOf(lateMedians).median,
                  spreadOf(lateMaxima).max, late, writes);
    }
  }
}

inline void cpuKeyValues(const std::vector<Contender>& present, const CpuTable& cpu) {
  for (bool logging : {false, true})
    for (const Condition& c : kCpuConditions) {
      std::vector<double> lateMedians, lateMaxima;
      std::size_t writes = 0, late = 0;
      for (const Contender& who : present) {
        auto found = cpu.find(cpuKey(who.kind, c, logging));
        if (found == cpu.end()) continue;
        const CpuFigures& f = found->second;
        std::printf("versus_cpu_us_per_byte_%s=%s\n", found->first.c_str(), spreadText(spreadOf(valuesOf(f.usPerByte)), "%.3f").c_str());
        // Unlike the spread above, this is one total over the repetitions: 0.5 s of ticks for
        // 250,000 bytes gives 2.000 us a byte. The second number turns the seconds back into clock
        // ticks (0.5 s at 100 a second is 50), showing how coarse the first one is.
        std::printf("versus_cpu_ticks_us_per_byte_%s=%.3f %.0f\n", found->first.c_str(),
                    f.bytes > 0 ? 1e6 * f.tickSeconds / f.bytes : 0.0, f.tickSeconds * static_cast<double>(::sysconf(_SC_CLK_TCK)));
        lateMedians.insert(lateMedians.end(), f.writerMedianUs.begin(), f.writerMedianUs.end());
        lateMaxima.insert(lateMaxima.end(), f.writerMaxUs.begin(), f.writerMaxUs.end());
        writes += f.writes;
        late += f.writesLate;
      }
      // Nothing was measured under this condition. With the CPU figures switched off this holds
      // for each condition, so runVersus can call this function unconditionally.
      if (lateMedians.empty()) continue;
      // Only the key's text is used, so this works without a vostra entry in the table. It relies
      // on cpuKey starting with "vostra_": substr drops seven characters without looking at them.
      const std::string condition = cpuKey(Kind::vostra, c, logging).substr(std::string("vostra_").size());
      auto ours = cpu.find(cpuKey(Kind::vostra, c, logging));
      auto theirs = cpu.find(cpuKey(Kind::picocom, c, logging));
      if (ours != cpu.end() && theirs != cpu.end())
        std::printf("versus_cpu_ratio_picocom_%s=%s\n", condition.c_str(),
                    spreadText(spreadOf(pairedRatios(ours->second, theirs->second)), "%.3f").c_str());
      std::printf("versus_cpu_writer_%s=%.1f %.0f %zu %zu\n", condition.c_str(), spreadOf(lateMedians).median,
                  spreadOf(lateMaxima).max, late, writes);
    }
}

inline void runVersus(const VersusOptions& options) {
  const std::vector<Contender> contenders = {{Kind::vostra, "vostra-util", options.util},
                                             {Kind::tio, "tio -x", "/usr/bin/tio"},
                                             {Kind::picocom, "picocom", "/usr/bin/picocom"}};
  std::vector<Contender> present;
  for (const Contender& who : contenders) {
    // Tested before the file check, so a program left out on purpose is not reported as not
    // installed.
    if (!options.only.empty() && who.name != options.only) continue;
    if (std::filesystem::exists(who.program)) present.push_back(who);
    else std::printf("%s is not installed (%s): its figures are missing\n", who.name.c_str(), who.program.c_str());
  }
  // Relies on vostra-util being first in contenders; the loop above keeps that order.
  const bool withOurs = !present.empty() && present.front().kind == Kind::vostra;
  std::printf("\nbeside tio -x, picocom and bare_reader (vostra-util: %s)\n", options.util.c_str());

  CpuTable cpu;
  // The programs alternate inside each repetition and logging setting, so a slow drift of the
  // machine's speed touches them alike.
  for (int rep = 1; rep <= options.repetitions && options.cpu; ++rep) {
    for (bool logging : {false, true})
      for (const Contender& who : present) cpuSegments(who, logging, options.seconds, rep, cpu);
    std::printf("  CPU repetition %d of %d done\n", rep, options.repetitions);
    // Keeps progress visible when stdout is a pipe or file and therefore fully buffered.
    std::fflush(stdout);
  }

  PassRates passRates;
  // Kept out of contenders, so it gets no CPU column and no idle figure.
  const Contender bare{Kind::bare, "bare_reader", options.bare};
  if (options.passRates && withOurs) {
    if (std::filesystem::exists(bare.program))
      passRates = measurePassRates(present.front(), bare, options.rounds, options.trialSeconds);
    else
      std::printf("bare_reader is not built (%s): no pass rates\n", bare.program.c_str());
  }

  // A map, so the idle figures come out sorted by key name, not in contender order.
  std::map<std::string, Spread> idle;
  for (const Contender& who : present)
    if (who.kind != Kind::vostra) idle[keyName(who.kind)] = spreadOf(idleWakeUps(who, 5));

  if (options.cpu) printCpu(present, cpu, options.repetitions);
  if (!passRates.tallies.empty()) printPassRates(passRates);
  std::printf("\n  idle wake-ups a second, nothing arriving, min / median / max of 5 seconds:");
  for (const auto& [name, spread] : idle) std::printf(" %s %s", name.c_str(), spreadText(spread).c_str());
  std::printf(" (vostra-util: idle_bench)\n");

  std::printf("\n# key=value\n");
  cpuKeyValues(present, cpu);
  passRateKeyValues(passRates);
  for (const auto& [name, spread] : idle) std::printf("versus_idle_wakeups_%s=%s\n", name.c_str(), spreadText(spread, "%.3f").c_str());
  std::fflush(stdout);
}

}  // namespace vostra::bench
