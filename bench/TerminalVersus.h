#pragma once
// Terminal mode beside the serial terminals an operator would otherwise pick: the real
// vostra-util, `tio -x` and `picocom`, each in a pseudo-terminal of the end-to-end harness
// (its screen read and thrown away), with a raw pty as the serial line whose master a
// writer thread feeds open-loop: each burst at its due time, whether or not the program
// has taken the last. All three are measured in the same run, five repetitions with the
// programs taking turns, and medians are reported:
//   - CPU of the whole process tree (schedstat of every thread and child) per byte
//     received, at 1,920 and 11,520 B/s, one byte per write and 16-byte bursts, with
//     logging off and on (LOG.DAT; tio --log-file, picocom --logfile);
//   - the highest paced rate vostra-util receives with nothing lost and no overflow,
//     logging off and on: LOG.DAT compared byte for byte with the stream, or with logging
//     off the 234 bytes of the panel compared with the stream's end, the overflow box
//     never shown and every byte read from the line;
//   - how fast tio -x and picocom drain the line when it is written as fast as it takes;
//   - their wake-ups a second with nothing arriving (vostra-util's are idle_bench's).

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Harness.h"
#include "ProcStat.h"
#include "RandomStream.h"
#include "support/RawPty.h"

namespace vostra::bench {

using e2e::ScratchDirectory;
using e2e::UtilProcess;
using VersusClock = std::chrono::steady_clock;

enum class Kind { vostra, tio, picocom };

struct Contender {
  Kind kind;
  std::string name;
  std::string program;
};

inline const char* logName(Kind kind) { return kind == Kind::vostra ? "LOG.DAT" : "capture.log"; }

// Bytes written to the line that the program has not read yet.
inline int unreadOn(const testing::RawPty& line) {
  int count = 0;
  ::ioctl(line.slave.get(), FIONREAD, &count);
  return count;
}

// Reads the program's screen and throws it away (the harness's grid is not fed).
inline void discardScreen(UtilProcess& util, int timeoutMs) {
  pollfd fd{util.pollDescriptor(), POLLIN, 0};
  if (::poll(&fd, 1, timeoutMs) <= 0) return;
  char buffer[65536];
  while (::read(util.pollDescriptor(), buffer, sizeof buffer) > 0) {
  }
}

inline bool vostraTerminalShown(UtilProcess& util) {
  return util.waitUntil([&] {
           return util.row(4).find("MAIN MENU") != std::string::npos && util.row(25).find("COM1:") != std::string::npos;
         }) &&
         (util.keyDown(), util.keyEnter(), util.waitForText(2, "<Alt><1> = Transmit <Esc> Character")) &&
         util.waitForText(22, e2e::utf8FromCp437("\xC8\xCD"));
}

// The contender running on `line` in `directory`, its terminal ready for bytes; empty
// when it never got there.
inline std::unique_ptr<UtilProcess> startContender(const Contender& who, const testing::RawPty& line,
                                                   const ScratchDirectory& directory, bool logging) {
  UtilProcess::Options options;
  options.program = who.program;
  options.workingDirectory = directory.path().string();
  const std::string logFile = directory.file(logName(who.kind));
  if (who.kind == Kind::vostra) options.environment.push_back({"VOSTRA_COM1", line.slavePath});
  if (who.kind == Kind::tio) {
    options.arguments = {"-x"};
    if (logging) options.arguments.insert(options.arguments.end(), {"-l", "--log-file", logFile});
  }
  if (who.kind == Kind::picocom) {
    options.arguments = {"-b", "115200"};
    if (logging) options.arguments.insert(options.arguments.end(), {"-g", logFile});
  }
  if (who.kind != Kind::vostra) options.arguments.push_back(line.slavePath);
  auto util = std::make_unique<UtilProcess>(options);
  bool ready = false;
  if (who.kind == Kind::vostra) {
    ready = vostraTerminalShown(*util) &&
            (!logging || (util->keyAlt('l'), util->waitForText(23, "Logging Data to File (LOG.DAT)")));
  } else {
    const std::string banner = who.kind == Kind::tio ? "Connected" : "Terminal ready";
    ready = util->waitUntil([&] { return util->output().find(banner) != std::string::npos; });
  }
  if (!ready) {
    std::fprintf(stderr, "%s never became ready:\n%s\n", who.name.c_str(), util->output().substr(0, 2000).c_str());
    return nullptr;
  }
  util->settle(std::chrono::milliseconds(200));
  return util;
}

struct Feed {
  double rate = 0;  // bytes a second; 0: as fast as the line takes them
  std::size_t burst = 16;
  std::size_t bytes = 0;
};

struct Fed {
  std::size_t sent = 0;
  bool blocked = false;  // the line was full at a due time: the program fell behind
  double seconds = 0;    // from the first write until the program had read every byte
};

// Writes `stream` to the line as `feed` says, on a thread of its own, while this thread
// keeps the program's screen moving (`showScreen`: through the harness's grid, else
// thrown away); returns once the program has read every byte or 2 s after the last write.
inline Fed feedLine(const testing::RawPty& line, UtilProcess& util, const std::string& stream, const Feed& feed,
                    bool showScreen) {
  Fed fed;
  std::atomic<bool> written{false};
  const auto start = VersusClock::now();
  std::thread writer([&] {
    const auto interval = std::chrono::duration<double>(feed.rate > 0 ? static_cast<double>(feed.burst) / feed.rate : 0);
    // A program that stopped reading (it left terminal mode after an overflow) ends the feed.
    const auto giveUp = start + std::chrono::duration_cast<VersusClock::duration>(
                                    std::chrono::duration<double>(feed.rate > 0 ? static_cast<double>(feed.bytes) / feed.rate : 27) +
                                    std::chrono::seconds(3));
    for (std::size_t k = 0; fed.sent < feed.bytes && VersusClock::now() < giveUp; ++k) {
      const auto due = start + std::chrono::duration_cast<VersusClock::duration>(interval * static_cast<double>(k));
      if (due - VersusClock::now() > std::chrono::microseconds(300))
        std::this_thread::sleep_until(due - std::chrono::microseconds(200));
      while (VersusClock::now() < due) {
      }
      std::size_t done = 0;
      const std::size_t size = std::min(feed.burst, feed.bytes - fed.sent);
      while (done < size && VersusClock::now() < giveUp) {
        ssize_t n = ::write(line.master.get(), stream.data() + fed.sent + done, size - done);
        if (n > 0) {
          done += static_cast<std::size_t>(n);
          continue;
        }
        if (feed.rate > 0) fed.blocked = true;
        pollfd out{line.master.get(), POLLOUT, 0};
        ::poll(&out, 1, 100);
      }
      fed.sent += done;
    }
    written = true;
  });
  auto keepScreen = [&](int timeoutMs) {
    if (showScreen)
      util.settle(std::chrono::milliseconds(timeoutMs));
    else
      discardScreen(util, timeoutMs);
  };
  while (!written) keepScreen(5);
  writer.join();
  const auto giveUp = VersusClock::now() + std::chrono::seconds(feed.rate > 0 ? 2 : 30);
  while (unreadOn(line) > 0 && VersusClock::now() < giveUp) keepScreen(1);
  fed.seconds = std::chrono::duration<double>(VersusClock::now() - start).count();
  return fed;
}

inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Condition {
  double rate;
  std::size_t burst;
};
inline constexpr Condition kCpuConditions[] = {{1920, 1}, {1920, 16}, {11520, 1}, {11520, 16}};

inline std::string cpuKey(const Contender& who, const Condition& c, bool logging) {
  const char* name = who.kind == Kind::vostra ? "vostra" : who.kind == Kind::tio ? "tio" : "picocom";
  return std::string(name) + "_" + std::to_string(static_cast<int>(c.rate)) + "_b" + std::to_string(c.burst) +
         (logging ? "_log_on" : "_log_off");
}

// One start of `who`: the four conditions in turn, `seconds` each; us of CPU a byte.
inline void cpuSegments(const Contender& who, bool logging, double seconds, std::map<std::string, std::vector<double>>& out) {
  ScratchDirectory directory;
  testing::RawPty line = testing::openRawPty(true);
  auto util = startContender(who, line, directory, logging);
  if (!util) return;
  for (const Condition& c : kCpuConditions) {
    const Feed feed{c.rate, c.burst, static_cast<std::size_t>(c.rate * seconds)};
    const std::string stream = randomStream(feed.bytes, static_cast<std::uint64_t>(c.rate) + c.burst);
    const double before = treeCpuSeconds(util->pid());
    const Fed fed = feedLine(line, *util, stream, feed, false);
    discardScreen(*util, 50);  // the last paint
    const double used = treeCpuSeconds(util->pid()) - before;
    if (unreadOn(line) == 0 && fed.sent > 0) out[cpuKey(who, c, logging)].push_back(1e6 * used / static_cast<double>(fed.sent));
  }
  util->signal(SIGTERM);
  util->waitExit();
}

// The bytes of LOG.DAT's data rows: every line that begins with " XX" entries.
inline std::string loggedBytes(const std::string& file) {
  std::string bytes;
  std::size_t start = 0;
  while (start < file.size()) {
    std::size_t end = file.find("\r\n", start);
    if (end == std::string::npos) end = file.size();
    const std::string row = file.substr(start, end - start);
    for (std::size_t at = 0; at + 3 <= row.size() && at < 54 && row[at] == ' ' && std::isxdigit(static_cast<unsigned char>(row[at + 1])) &&
                             std::isxdigit(static_cast<unsigned char>(row[at + 2]));
         at += 3)
      bytes += static_cast<char>(std::stoi(row.substr(at + 1, 2), nullptr, 16));
    start = end + 2;
  }
  return bytes;
}

// The hexadecimal digits that the panel shows for the last bytes of `sent`, rows 9 to 21.
inline std::vector<std::string> expectedPanel(const std::string& sent) {
  const std::size_t rows = std::min<std::size_t>(13, (sent.size() + 17) / 18);
  const std::size_t lastFill = sent.size() % 18 == 0 ? 18 : sent.size() % 18;
  const std::size_t first = sent.size() - lastFill - 18 * (rows - 1);
  std::vector<std::string> panel;
  for (std::size_t r = 0; r < rows; ++r) {
    std::string hex;
    for (std::size_t k = 0; k < 18 && first + 18 * r + k < sent.size(); ++k) {
      char entry[4];
      std::snprintf(entry, sizeof entry, "%s%02X", k ? " " : "", static_cast<unsigned char>(sent[first + 18 * r + k]));
      hex += entry;
    }
    panel.push_back(hex);
  }
  return panel;
}

inline bool panelShows(UtilProcess& util, const std::string& sent) {
  const auto panel = expectedPanel(sent);
  for (std::size_t r = 0; r < panel.size(); ++r)
    if (util.text(static_cast<int>(9 + r), 4, static_cast<int>(3 + panel[r].size())) != panel[r]) return false;
  return true;
}

// One paced trial of vostra-util; an empty text when every byte arrived, else what went wrong.
inline std::string vostraKeepsUp(const Contender& who, double rate, bool logging) {
  ScratchDirectory directory;
  testing::RawPty line = testing::openRawPty(true);
  auto util = startContender(who, line, directory, logging);
  if (!util) return "did not start";
  const Feed feed{rate, 64, static_cast<std::size_t>(std::max(rate * 1.5, 20000.0))};
  const std::string stream = randomStream(feed.bytes, static_cast<std::uint64_t>(rate));
  const Fed fed = feedLine(line, *util, stream, feed, true);
  const std::string sent = stream.substr(0, fed.sent);
  std::string failure;
  auto overflowShown = [&] { return util->output().find("COMMUNICATION BUFFER OVERFLOW") != std::string::npos; };
  if (fed.blocked) failure = "the line was full at a due time";
  else if (unreadOn(line) > 0) failure = "bytes left unread";
  else if (!util->waitUntil([&] { return overflowShown() || panelShows(*util, sent); }, std::chrono::milliseconds(3000)))
    failure = "the panel does not show the stream's end";
  if (failure.empty() && overflowShown()) failure = "overflow";
  if (failure.empty() && logging) {
    util->keyAlt('l');
    if (!util->waitUntil([&] { return util->row(23).find("Logging") == std::string::npos; }))
      failure = "logging did not stop";
    else if (loggedBytes(directory.read("LOG.DAT")) != sent)
      failure = "LOG.DAT differs from the stream";
  }
  util->signal(SIGTERM);
  util->waitExit();
  return failure;
}

// The highest rate at which one of two trials keeps up: doubling, then halving the gap.
inline double highestPacedRate(const Contender& who, bool logging) {
  auto trial = [&](double rate) {
    std::string failure;
    for (int attempt = 1; attempt <= 2; ++attempt) {
      failure = vostraKeepsUp(who, rate, logging);
      std::printf("    %10.0f B/s logging %-3s trial %d: %s\n", rate, logging ? "on" : "off", attempt,
                  failure.empty() ? "every byte, no overflow" : failure.c_str());
      std::fflush(stdout);
      if (failure.empty()) return true;
    }
    return false;
  };
  double good = 0, bad = 0;
  for (double rate = 64'000; rate <= 16'384'000; rate *= 2) {
    if (!trial(rate)) {
      bad = rate;
      break;
    }
    good = rate;
  }
  if (bad == 0) return good;
  for (int step = 0; step < 4; ++step) {
    const double rate = (good + bad) / 2;
    (trial(rate) ? good : bad) = rate;
  }
  return good;
}

// Bytes a second that `who` reads when the line is written as fast as it takes them.
inline double drainRate(const Contender& who, std::size_t bytes) {
  ScratchDirectory directory;
  testing::RawPty line = testing::openRawPty(true);
  auto util = startContender(who, line, directory, false);
  if (!util) return 0;
  const Fed fed = feedLine(line, *util, randomStream(bytes, 5), Feed{0, 4096, bytes}, false);
  const bool all = unreadOn(line) == 0;
  util->signal(SIGTERM);
  util->waitExit();
  return all ? static_cast<double>(fed.sent) / fed.seconds : 0;
}

// Wake-ups a second of `who` on a line where nothing arrives.
inline double idleWakeUps(const Contender& who, int seconds) {
  ScratchDirectory directory;
  testing::RawPty line = testing::openRawPty(true);
  auto util = startContender(who, line, directory, false);
  if (!util) return -1;
  const long before = wakeUps(util->pid());
  const auto start = VersusClock::now();
  while (VersusClock::now() - start < std::chrono::seconds(seconds)) discardScreen(*util, 100);
  const double perSecond = static_cast<double>(wakeUps(util->pid()) - before) /
                           std::chrono::duration<double>(VersusClock::now() - start).count();
  util->signal(SIGTERM);
  util->waitExit();
  return perSecond;
}

struct VersusOptions {
  std::string util = VOSTRA_UTIL_PATH;
  int repetitions = 5;
  double seconds = 2;
  bool cpu = true;         // the CPU figures
  bool rateSearch = true;  // the highest paced rate
  std::string only;        // one contender's name ("vostra-util", "tio -x", "picocom"); empty: all
};

inline void runVersus(const VersusOptions& options) {
  const std::vector<Contender> contenders = {
      {Kind::vostra, "vostra-util", options.util}, {Kind::tio, "tio -x", "/usr/bin/tio"}, {Kind::picocom, "picocom", "/usr/bin/picocom"}};
  std::vector<Contender> present;
  for (const Contender& who : contenders) {
    if (!options.only.empty() && who.name != options.only) continue;
    if (std::filesystem::exists(who.program)) present.push_back(who);
    else std::printf("%s is not installed (%s): its figures are missing\n", who.name.c_str(), who.program.c_str());
  }
  std::printf("\nbeside tio -x and picocom (vostra-util: %s), %d repetitions, programs in turn, medians\n",
              options.util.c_str(), options.repetitions);

  std::map<std::string, std::vector<double>> cpu;
  for (int rep = 1; rep <= options.repetitions; ++rep)
    for (const Contender& who : present)
      if (who.kind != Kind::vostra) cpu["drain_" + who.name].push_back(drainRate(who, 1 << 20));
  for (int rep = 1; rep <= options.repetitions && options.cpu; ++rep) {
    for (bool logging : {false, true})
      for (const Contender& who : present) cpuSegments(who, logging, options.seconds, cpu);
    std::printf("  CPU repetition %d of %d done\n", rep, options.repetitions);
    std::fflush(stdout);
  }
  double rateOff = 0, rateOn = 0;
  const bool withOurs = !present.empty() && present.front().kind == Kind::vostra;
  if (options.rateSearch && withOurs) {
    std::printf("\n  highest paced rate of vostra-util with every byte and no overflow (64-byte bursts, 1.5 s):\n");
    rateOff = highestPacedRate(present.front(), false);
    rateOn = highestPacedRate(present.front(), true);
  }

  std::printf("\n  CPU a byte received, us (median of %d)       ", options.repetitions);
  for (const Contender& who : present) std::printf("%12s", who.name.c_str());
  std::printf("   ours / picocom\n");
  std::vector<std::string> lines;
  for (bool logging : {false, true}) {
    for (const Condition& c : kCpuConditions) {
      std::printf("  %6.0f B/s, %2zu-byte writes, logging %-3s           ", c.rate, c.burst, logging ? "on" : "off");
      for (const Contender& who : present) std::printf("%12.2f", median(cpu[cpuKey(who, c, logging)]));
      const double ours = withOurs ? median(cpu[cpuKey(present.front(), c, logging)]) : 0;
      const double theirs = median(cpu[cpuKey({Kind::picocom, "", ""}, c, logging)]);
      if (theirs > 0 && withOurs) std::printf("   %.2f (goal <= 0.5)", ours / theirs);
      std::printf("\n");
    }
  }
  const double tioDrain = median(cpu["drain_tio -x"]);
  const double picocomDrain = median(cpu["drain_picocom"]);
  std::printf("\n  highest rate kept up with, B/s: vostra-util %.0f logging off, %.0f logging on (paced, checked);\n"
              "  tio -x %.0f, picocom %.0f (drain of 1 MiB written as fast as the line takes it)\n",
              rateOff, rateOn, tioDrain, picocomDrain);
  if (tioDrain > 0)
    std::printf("  ours / tio -x: %.2f logging off, %.2f logging on (goal >= 2)\n", rateOff / tioDrain, rateOn / tioDrain);
  std::map<std::string, double> idle;
  for (const Contender& who : present)
    if (who.kind != Kind::vostra) idle[who.name] = idleWakeUps(who, 10);
  std::printf("  idle wake-ups a second over 10 s, nothing arriving:");
  for (const auto& [name, value] : idle) std::printf(" %s %.2f", name.c_str(), value);
  std::printf(" (vostra-util: idle_bench)\n");

  std::printf("\n# key=value\n");
  for (bool logging : {false, true})
    for (const Condition& c : kCpuConditions)
      for (const Contender& who : present)
        std::printf("versus_cpu_us_per_byte_%s=%.3f\n", cpuKey(who, c, logging).c_str(), median(cpu[cpuKey(who, c, logging)]));
  std::printf("versus_rate_vostra_logging_off=%.0f\nversus_rate_vostra_logging_on=%.0f\n", rateOff, rateOn);
  std::printf("versus_drain_tio=%.0f\nversus_drain_picocom=%.0f\n", tioDrain, picocomDrain);
  for (const auto& [name, value] : idle)
    std::printf("versus_idle_wakeups_%s=%.3f\n", name == "tio -x" ? "tio" : name.c_str(), value);
  std::fflush(stdout);
}

}  // namespace vostra::bench
