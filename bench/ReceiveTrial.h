#pragma once
// One trial of receiving: a fresh start of the program on a fresh line, a paced feed of
// random bytes in 64-byte writes for a set time, then the check that every byte came
// through whole:
//   - vostra-util: every byte read off the line, no "COMMUNICATION BUFFER OVERFLOW" box,
//     the panel showing the stream's last 234 bytes, and with logging on the data rows
//     of LOG.DAT equal to the stream byte for byte;
//   - bare_reader: every byte read off the line, no wake-up that found more than 512
//     bytes waiting in the driver (the utility's queue would have overflowed), and the
//     count and FNV-1a hash of what it read equal to the stream's; with logging on its
//     file equal to the stream.
// The writer's lateness comes back with the outcome: when it was late by more than the
// time 448 bytes (the queue less one write) take at the rate, its catch-up alone brought
// a lump the queue cannot hold, and the trial says the writer fell behind.

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "TerminalVersus.h"

namespace vostra::bench {

inline constexpr std::size_t kTrialBurst = 64;
inline constexpr int kQueueBytes = 512;

struct TrialOutcome {
  std::string failure;  // empty: every byte, checked
  std::string detail;   // more about the failure, for the trial's line
  Lateness writer;
  bool writerBehind = false;
  bool passed() const { return failure.empty(); }
};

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


inline std::uint64_t fnv1a(const std::string& bytes) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (unsigned char byte : bytes) hash = (hash ^ byte) * 1099511628211ULL;
  return hash;
}

inline bool overflowShown(UtilProcess& util) {
  return util.output().find("COMMUNICATION BUFFER OVERFLOW") != std::string::npos;
}

// What vostra-util shows of `sent` and logged of it; empty when all of it.
inline std::string vostraCheck(UtilProcess& util, const ScratchDirectory& directory, const std::string& sent,
                               bool logging) {
  if (!util.waitUntil([&] { return overflowShown(util) || panelShows(util, sent); }, std::chrono::milliseconds(3000)))
    return "the panel does not show the stream's end";
  if (overflowShown(util)) return "overflow";
  if (!logging) return "";
  util.keyAlt('l');
  if (!util.waitUntil([&] { return util.row(23).find("Logging") == std::string::npos; })) return "logging did not stop";
  if (loggedBytes(directory.read("LOG.DAT")) != sent) return "LOG.DAT differs from the stream";
  return "";
}

// What bare_reader says it read of `sent`; empty when all of it, never more than 512
// bytes waiting at a wake-up.
inline std::string bareCheck(UtilProcess& util, const ScratchDirectory& directory, const std::string& sent,
                             bool logging, std::string& detail) {
  util.type("q");
  const std::string mark = "bare_reader: read ";
  if (!util.waitUntil([&] { return util.output().find("overflow", util.output().find(mark)) != std::string::npos; }))
    return "no figures from bare_reader";
  const std::string text = util.output().substr(util.output().find(mark));
  unsigned long long bytes = 0, wakeups = 0;
  std::uint64_t hash = 0;
  int widest = 0, overflow = 1;
  if (std::sscanf(text.c_str(), "bare_reader: read %llu bytes, fnv1a %" SCNx64 ", widest %d, wakeups %llu, overflow %d",
                  &bytes, &hash, &widest, &wakeups, &overflow) != 5)
    return "unreadable figures from bare_reader";
  detail = "widest " + std::to_string(widest) + " B";
  if (overflow) return "more than 512 bytes waiting";
  if (bytes != sent.size() || hash != fnv1a(sent)) return "the bytes read differ from the stream";
  if (logging && directory.read(logName(Kind::bare)) != sent) return "the log differs from the stream";
  return "";
}

// One trial of `who` at `rate` for `seconds`; `seed` picks the stream.
inline TrialOutcome receiveTrial(const Contender& who, double rate, bool logging, double seconds, std::uint64_t seed) {
  TrialOutcome outcome;
  ScratchDirectory directory;
  testing::RawPty line = testing::openRawPty(true);
  auto util = startContender(who, line, directory, logging, std::chrono::milliseconds(50));
  if (!util) {
    outcome.failure = "did not start";
    return outcome;
  }
  const Feed feed{rate, kTrialBurst, static_cast<std::size_t>(rate * seconds), true};
  const std::string stream = randomStream(feed.bytes, seed);
  const Fed fed = feedLine(line, *util, stream, feed, true);
  const std::string sent = stream.substr(0, fed.sent);
  outcome.writer = fed.writer;
  outcome.writerBehind = fed.writer.maxUs * rate / 1e6 > static_cast<double>(kQueueBytes - kTrialBurst);
  if (fed.blocked || unreadOn(line) > 0) {
    outcome.failure = fed.blocked ? "the line was full at a due time" : "bytes left unread";
    // An overflow ends terminal mode, and the line then fills up: name the first fault.
    if (who.kind == Kind::vostra && util->waitUntil([&] { return overflowShown(*util); }, std::chrono::milliseconds(500)))
      outcome.failure = "overflow";
  } else {
    outcome.failure = who.kind == Kind::bare ? bareCheck(*util, directory, sent, logging, outcome.detail)
                                                : vostraCheck(*util, directory, sent, logging);
  }
  util->signal(SIGTERM);
  util->waitExit();
  return outcome;
}

}  // namespace vostra::bench
