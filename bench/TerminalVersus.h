#pragma once
// The programs that terminal_bench sets side by side, and the line they share: the real
// vostra-util, `tio -x`, `picocom` and bare_reader (bench/floor, the least a program can
// do to receive), each in a pseudo-terminal of the end-to-end harness, with a raw pty as
// the serial line whose master a writer thread feeds open-loop: each write at its due
// time, whether or not the program has taken the last (PacedWrites.h). What is measured
// with them is in VersusCpu.h (CPU a byte, idle wake-ups) and PassRates.h (the share of
// trials received whole, band by band); VersusRun.h runs it all.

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
#include "PacedWrites.h"
#include "RandomStream.h"
#include "support/RawPty.h"

namespace vostra::bench {

using e2e::ScratchDirectory;
using e2e::UtilProcess;
using VersusClock = std::chrono::steady_clock;

enum class Kind { vostra, tio, picocom, bare };

struct Contender {
  Kind kind;
  std::string name;
  std::string program;
};

// The program's name in key=value lines.
inline const char* keyName(Kind kind) {
  switch (kind) {
    case Kind::vostra: return "vostra";
    case Kind::tio: return "tio";
    case Kind::picocom: return "picocom";
    case Kind::bare: return "bare";
  }
  return "";
}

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
                                                   const ScratchDirectory& directory, bool logging,
                                                   std::chrono::milliseconds settle = std::chrono::milliseconds(200)) {
  UtilProcess::Options options;
  options.program = who.program;
  options.workingDirectory = directory.path().string();
  const std::string logFile = directory.file(logName(who.kind));
  if (who.kind == Kind::vostra || who.kind == Kind::bare) options.environment.push_back({"VOSTRA_COM1", line.slavePath});
  if (who.kind == Kind::bare && logging) options.arguments = {"--log", logFile};
  if (who.kind == Kind::tio) {
    options.arguments = {"-x"};
    if (logging) options.arguments.insert(options.arguments.end(), {"-l", "--log-file", logFile});
  }
  if (who.kind == Kind::picocom) {
    options.arguments = {"-b", "115200"};
    if (logging) options.arguments.insert(options.arguments.end(), {"-g", logFile});
  }
  if (who.kind == Kind::tio || who.kind == Kind::picocom) options.arguments.push_back(line.slavePath);
  auto util = std::make_unique<UtilProcess>(options);
  bool ready = false;
  if (who.kind == Kind::vostra) {
    ready = vostraTerminalShown(*util) &&
            (!logging || (util->keyAlt('l'), util->waitForText(23, "Logging Data to File (LOG.DAT)")));
  } else {
    const std::string banner = who.kind == Kind::tio ? "Connected" : who.kind == Kind::picocom ? "Terminal ready" : "bare_reader ready";
    ready = util->waitUntil([&] { return util->output().find(banner) != std::string::npos; });
  }
  if (!ready) {
    std::fprintf(stderr, "%s never became ready:\n%s\n", who.name.c_str(), util->output().substr(0, 2000).c_str());
    return nullptr;
  }
  util->settle(settle);
  return util;
}

struct Feed {
  double rate = 0;  // bytes a second; 0: as fast as the line takes them
  std::size_t burst = 16;
  std::size_t bytes = 0;
  bool stopWhenFull = false;  // a full line ends the feed (a trial that has failed)
};

struct Fed {
  std::size_t sent = 0;
  bool blocked = false;  // the line was full at a due time: the program fell behind
  double seconds = 0;    // from the first write until the program had read every byte
  Lateness writer;       // how late the writes were against their due times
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
    WriteSchedule schedule(start, interval);
    // A program that stopped reading (it left terminal mode after an overflow) ends the feed.
    const auto giveUp = start + std::chrono::duration_cast<VersusClock::duration>(
                                    std::chrono::duration<double>(feed.rate > 0 ? static_cast<double>(feed.bytes) / feed.rate : 27) +
                                    std::chrono::seconds(3));
    for (std::size_t k = 0; fed.sent < feed.bytes && VersusClock::now() < giveUp; ++k) {
      if (feed.rate > 0) schedule.waitFor(k);
      std::size_t done = 0;
      const std::size_t size = std::min(feed.burst, feed.bytes - fed.sent);
      while (done < size && VersusClock::now() < giveUp) {
        ssize_t n = ::write(line.master.get(), stream.data() + fed.sent + done, size - done);
        if (n > 0) {
          done += static_cast<std::size_t>(n);
          continue;
        }
        if (feed.rate > 0) fed.blocked = true;
        if (fed.blocked && feed.stopWhenFull) break;
        pollfd out{line.master.get(), POLLOUT, 0};
        ::poll(&out, 1, 100);
      }
      fed.sent += done;
      if (fed.blocked && feed.stopWhenFull) break;
    }
    fed.writer = schedule.lateness();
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
  while (!(fed.blocked && feed.stopWhenFull) && unreadOn(line) > 0 && VersusClock::now() < giveUp) keepScreen(1);
  fed.seconds = std::chrono::duration<double>(VersusClock::now() - start).count();
  return fed;
}

}  // namespace vostra::bench
