#pragma once
// What receiving costs vostra-util, tio -x and picocom, and what waiting costs the other
// two (vostra-util's idle figures are idle_bench's):
//   - CPU a byte received: the time on a processor of every thread of the program's
//     process tree (schedstat nanoseconds, ProcStat.h) over a feed, divided by the bytes,
//     at 1,920 and 11,520 B/s, one byte a write and 16-byte writes, logging off and on;
//     utime + stime ticks of the same tree as a cross-check, summed over all repetitions
//     because one feed uses only a few ticks;
//   - wake-ups a second with nothing arriving, second by second.

#include <map>
#include <string>
#include <vector>

#include "Spread.h"
#include "TerminalVersus.h"

namespace vostra::bench {

struct Condition {
  double rate;
  std::size_t burst;
};
inline constexpr Condition kCpuConditions[] = {{1920, 1}, {1920, 16}, {11520, 1}, {11520, 16}};

inline std::string cpuKey(Kind kind, const Condition& c, bool logging) {
  return std::string(keyName(kind)) + "_" + std::to_string(static_cast<int>(c.rate)) + "_b" + std::to_string(c.burst) +
         (logging ? "_log_on" : "_log_off");
}

// The CPU figures of one program in one condition over the repetitions.
struct CpuFigures {
  std::map<int, double> usPerByte;  // schedstat, by repetition
  double tickSeconds = 0;         // utime + stime over all repetitions
  double schedSeconds = 0;        // schedstat over all repetitions, for the cross-check
  double bytes = 0;
  std::vector<double> writerMedianUs, writerMaxUs;
  std::size_t writes = 0, writesLate = 0;  // late: issued after the next write was due
};

using CpuTable = std::map<std::string, CpuFigures>;

inline std::vector<double> valuesOf(const std::map<int, double>& byRepetition) {
  std::vector<double> values;
  for (const auto& [repetition, value] : byRepetition) values.push_back(value);
  return values;
}

// `ours` over `theirs`, repetition by repetition where both have a figure: the programs
// run one after the other within a repetition, so each ratio meets one load.
inline std::vector<double> pairedRatios(const CpuFigures& ours, const CpuFigures& theirs) {
  std::vector<double> ratios;
  for (const auto& [repetition, value] : ours.usPerByte)
    if (auto other = theirs.usPerByte.find(repetition); other != theirs.usPerByte.end() && other->second > 0)
      ratios.push_back(value / other->second);
  return ratios;
}

// One start of `who` in repetition `repetition`: the four conditions in turn, `seconds` each.
inline void cpuSegments(const Contender& who, bool logging, double seconds, int repetition, CpuTable& out) {
  ScratchDirectory directory;
  testing::RawPty line = testing::openRawPty(true);
  auto util = startContender(who, line, directory, logging);
  if (!util) return;
  for (const Condition& c : kCpuConditions) {
    const Feed feed{c.rate, c.burst, static_cast<std::size_t>(c.rate * seconds)};
    const std::string stream = randomStream(feed.bytes, static_cast<std::uint64_t>(c.rate) + c.burst);
    const double before = treeCpuSeconds(util->pid());
    const double ticksBefore = treeTickSeconds(util->pid());
    const Fed fed = feedLine(line, *util, stream, feed, false);
    discardScreen(*util, 50);  // the last paint
    const double used = treeCpuSeconds(util->pid()) - before;
    const double ticks = treeTickSeconds(util->pid()) - ticksBefore;
    if (unreadOn(line) != 0 || fed.sent == 0) continue;
    CpuFigures& figures = out[cpuKey(who.kind, c, logging)];
    figures.usPerByte[repetition] = 1e6 * used / static_cast<double>(fed.sent);
    figures.schedSeconds += used;
    figures.tickSeconds += ticks;
    figures.bytes += static_cast<double>(fed.sent);
    figures.writerMedianUs.push_back(fed.writer.medianUs);
    figures.writerMaxUs.push_back(fed.writer.maxUs);
    figures.writes += fed.writer.writes;
    figures.writesLate += fed.writer.laterThanInterval;
  }
  util->signal(SIGTERM);
  util->waitExit();
}

// Wake-ups of `who` in each of `seconds` seconds on a line where nothing arrives.
inline std::vector<double> idleWakeUps(const Contender& who, int seconds) {
  ScratchDirectory directory;
  testing::RawPty line = testing::openRawPty(true);
  auto util = startContender(who, line, directory, false);
  if (!util) return {};
  std::vector<double> perSecond;
  for (int second = 0; second < seconds; ++second) {
    const long before = wakeUps(util->pid());
    const auto start = VersusClock::now();
    while (VersusClock::now() - start < std::chrono::seconds(1)) discardScreen(*util, 100);
    perSecond.push_back(static_cast<double>(wakeUps(util->pid()) - before) /
                        std::chrono::duration<double>(VersusClock::now() - start).count());
  }
  util->signal(SIGTERM);
  util->waitExit();
  return perSecond;
}

}  // namespace vostra::bench
