// How soon a key typed in terminal mode reaches the line and shows on the screen, beside
// picocom and tio: each program runs in a pseudo-terminal of the end-to-end harness (the
// bench holds its terminal's master and types into it), with a raw pty as the serial line
// whose master a writer thread feeds open-loop with digits at 0, 1,920 and 11,520 B/s.
// For each key (a letter, which no streamed byte is) the bench takes, from the write of
// the key to the program's terminal:
//   - key to wire: until the key's byte is read on the serial line's master;
//   - key to echo: until the terminal shows it. vostra-util: the output read from the
//     terminal's master puts the key on row 5 at its echo column (through libvterm);
//     picocom --echo and tio --local-echo: the key's byte appears in their output (their
//     terminal gets nothing else with a letter in it).
// Keys come 40 to 120 ms apart (so that they fall on every phase of a program's pauses),
// `--keys` keys a start of a program; the programs take turns, a start each per condition
// and round, so that the machine's load falls on all of them alike. Median and maximum a
// condition over all rounds. Prints a table and key=value lines for bench/run; asserts
// nothing. Run the release build for figures worth quoting.
//
//   key_bench [--rounds N] [--keys N] [--burst BYTES] [--util PATH]   (PATH: another build)

#include <cstdio>

#if VOSTRA_BENCH_HAS_HARNESS

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Harness.h"
#include "support/RawPty.h"

namespace {

using namespace vostra::e2e;
using Clock = std::chrono::steady_clock;

struct Contender {
  std::string name;  // as printed, and in the keys: vostra, picocom, tio
  std::string program;
};

// The first echo column of terminal mode, and how many keys the echo line holds.
constexpr int kFirstEchoColumn = 3;
constexpr int kEchoColumns = 76;

constexpr std::string_view kKeys = "abcdefghijklmnopqrstuvwxyz";

bool vostraInTerminalMode(UtilProcess& util) {
  return util.waitUntil([&] { return util.row(25).find("COM1:") != std::string::npos; }) &&
         (util.keyDown(), util.keyEnter(), util.waitForText(2, "<Alt><1> = Transmit <Esc> Character")) &&
         util.waitForText(22, utf8FromCp437("\xC8\xCD"));
}

// `who` on `line`, ready for keys; empty when it never got there.
std::unique_ptr<UtilProcess> start(const Contender& who, const vostra::testing::RawPty& line,
                                   const ScratchDirectory& directory) {
  UtilProcess::Options options;
  options.program = who.program;
  options.workingDirectory = directory.path().string();
  if (who.name == "vostra") options.environment.push_back({"VOSTRA_COM1", line.slavePath});
  if (who.name == "picocom") options.arguments = {"-b", "115200", "--echo", line.slavePath};
  if (who.name == "tio") options.arguments = {"--local-echo", line.slavePath};
  auto util = std::make_unique<UtilProcess>(options);
  bool ready = false;
  if (who.name == "vostra") {
    ready = vostraInTerminalMode(*util);
  } else {
    const std::string banner = who.name == "tio" ? "Connected" : "Terminal ready";
    ready = util->waitUntil([&] { return util->output().find(banner) != std::string::npos; });
  }
  if (!ready) {
    std::fprintf(stderr, "%s never became ready:\n%s\n", who.name.c_str(), util->output().substr(0, 2000).c_str());
    return nullptr;
  }
  return util;
}

// Digits on the line at `rate` bytes a second in bursts of `burst`, each at its due time
// whether or not the program took the last, until stopped.
class Stream {
 public:
  Stream(const vostra::testing::RawPty& line, double rate, std::size_t burst) {
    if (rate <= 0) return;
    thread_ = std::thread([this, &line, rate, burst] {
      std::mt19937 random(static_cast<unsigned>(rate));
      const auto interval = std::chrono::duration<double>(static_cast<double>(burst) / rate);
      const auto begin = Clock::now();
      std::string bytes(burst, '0');
      for (long k = 0; !stop_; ++k) {
        std::this_thread::sleep_until(begin + std::chrono::duration_cast<Clock::duration>(interval * k));
        for (char& c : bytes) c = static_cast<char>('0' + random() % 10);
        std::size_t done = 0;
        while (done < bytes.size() && !stop_) {
          ssize_t n = ::write(line.master.get(), bytes.data() + done, bytes.size() - done);
          if (n > 0) {
            done += static_cast<std::size_t>(n);
          } else {
            pollfd out{line.master.get(), POLLOUT, 0};
            ::poll(&out, 1, 20);
          }
        }
      }
    });
  }
  ~Stream() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

struct Sample {
  std::optional<double> wireMs;
  std::optional<double> echoMs;
};

double since(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// Types `key` (the `index`th key since the start) and times its byte on the line and its
// echo on the terminal, each for at most a second.
Sample timeKey(UtilProcess& util, const Contender& who, const vostra::testing::RawPty& line, char key, int index) {
  const std::size_t shownBefore = util.output().size();
  const int column = kFirstEchoColumn + index % kEchoColumns;
  auto echoed = [&] {
    if (who.name == "vostra") return util.text(5, column, column) == std::string(1, key);
    return util.output().find(key, shownBefore) != std::string::npos;
  };
  Sample sample;
  const auto typed = Clock::now();
  util.type(std::string(1, key));
  while ((!sample.wireMs || !sample.echoMs) && since(typed) < 1000) {
    pollfd fds[2] = {{util.pollDescriptor(), POLLIN, 0}, {line.master.get(), POLLIN, 0}};
    ::poll(fds, 2, 50);
    const double at = since(typed);
    if (fds[1].revents & POLLIN) {
      char buffer[256];
      for (ssize_t n; (n = ::read(line.master.get(), buffer, sizeof buffer)) > 0;)
        if (!sample.wireMs && std::string_view(buffer, static_cast<std::size_t>(n)).find(key) != std::string_view::npos)
          sample.wireMs = at;
    }
    if (fds[0].revents & POLLIN) {
      util.drain();
      if (!sample.echoMs && echoed()) sample.echoMs = at;
    }
  }
  return sample;
}

struct Figures {
  std::vector<double> wire;
  std::vector<double> echo;
  int missed = 0;  // keys that did not reach the line or the screen within a second
};

void runStart(const Contender& who, double rate, std::size_t burst, int keys, std::mt19937& random, Figures& out) {
  ScratchDirectory directory;
  vostra::testing::RawPty line = vostra::testing::openRawPty(true);
  auto util = start(who, line, directory);
  if (!util) {
    out.missed += keys;
    return;
  }
  Stream stream(line, rate, burst);
  util->settle(std::chrono::milliseconds(300));  // the stream's pace established
  for (int i = 0; i < keys; ++i) {
    const Sample sample = timeKey(*util, who, line, kKeys[static_cast<std::size_t>(i) % kKeys.size()], i);
    if (sample.wireMs) out.wire.push_back(*sample.wireMs);
    if (sample.echoMs) out.echo.push_back(*sample.echoMs);
    if (!sample.wireMs || !sample.echoMs) ++out.missed;
    util->settle(std::chrono::milliseconds(40 + random() % 81));
  }
  util->signal(SIGTERM);
  util->waitExit();
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}
double maximum(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 3;
  int keys = 10;
  std::size_t burst = 16;
  std::string utilPath = VOSTRA_UTIL_PATH;
  for (int i = 1; i + 1 < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--rounds") rounds = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--keys") keys = std::clamp(std::atoi(argv[++i]), 1, kEchoColumns);
    else if (arg == "--burst") burst = static_cast<std::size_t>(std::max(1, std::atoi(argv[++i])));
    else if (arg == "--util") utilPath = argv[++i];
  }
  std::vector<Contender> contenders;
  for (const Contender& who : {Contender{"vostra", utilPath}, Contender{"picocom", "/usr/bin/picocom"},
                               Contender{"tio", "/usr/bin/tio"}}) {
    if (std::filesystem::exists(who.program)) contenders.push_back(who);
    else std::printf("%s is not installed (%s): its figures are missing\n", who.name.c_str(), who.program.c_str());
  }
  const double rates[] = {0, 1920, 11520};
  std::printf("key latency in terminal mode (vostra-util: %s), picocom --echo and tio --local-echo;\n"
              "%d rounds x %d keys a program and condition, digits streamed in %zu-byte bursts\n",
              utilPath.c_str(), rounds, keys, burst);
  std::fflush(stdout);

  std::map<std::pair<std::string, int>, Figures> figures;
  std::mt19937 random(7316);
  for (int round = 1; round <= rounds; ++round) {
    for (double rate : rates)
      for (const Contender& who : contenders)
        runStart(who, rate, burst, keys, random, figures[{who.name, static_cast<int>(rate)}]);
    std::printf("  round %d of %d done\n", round, rounds);
    std::fflush(stdout);
  }

  std::printf("\n  %-9s %10s   %-24s %-24s %s\n", "program", "B/s", "key to wire, ms", "key to echo, ms", "missed");
  std::printf("  %-9s %10s   %-24s %-24s\n", "", "", "median / max", "median / max");
  for (double rate : rates) {
    for (const Contender& who : contenders) {
      const Figures& f = figures[{who.name, static_cast<int>(rate)}];
      std::printf("  %-9s %10.0f   %7.2f / %-14.2f %7.2f / %-14.2f %d of %zu\n", who.name.c_str(), rate,
                  median(f.wire), maximum(f.wire), median(f.echo), maximum(f.echo), f.missed,
                  static_cast<std::size_t>(rounds * keys));
    }
  }
  std::printf("  goals for vostra-util: key to echo median <= 25 ms and max <= 45 ms; key to wire <= picocom's + 2 ms\n");

  std::printf("\n# key=value\n");
  for (double rate : rates) {
    for (const Contender& who : contenders) {
      const Figures& f = figures[{who.name, static_cast<int>(rate)}];
      const std::string suffix = who.name + "_" + std::to_string(static_cast<int>(rate));
      std::printf("key_wire_median_ms_%s=%.2f\nkey_wire_max_ms_%s=%.2f\n", suffix.c_str(), median(f.wire), suffix.c_str(),
                  maximum(f.wire));
      std::printf("key_echo_median_ms_%s=%.2f\nkey_echo_max_ms_%s=%.2f\n", suffix.c_str(), median(f.echo), suffix.c_str(),
                  maximum(f.echo));
      std::printf("key_missed_%s=%d\n", suffix.c_str(), f.missed);
    }
  }
  return 0;
}

#else

int main() {
  std::printf("key_bench needs the end-to-end harness (VOSTRA_TESTS=ON)\n");
  return 0;
}

#endif
