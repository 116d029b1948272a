// Soak of terminal mode and LOG.DAT: the real vostra-util in a pseudo-terminal (read
// through the end-to-end harness), in a scratch directory, its COM1 a pty that this
// program holds as the printer. It enters terminal mode and sends a seeded random stream
// (20 MiB by default) in chunks of at most 512 bytes, each sent only once the program has
// taken the one before, so that the 512-byte receive queue never overflows while the
// program keeps up. Along the way it switches logging on and off with Alt-L and clears
// the display with Alt-C at random moments, then leaves terminal mode, ends the program
// and reads LOG.DAT back.
//
// "Taken": the screen is painted at most every 20 ms, so waiting for the panel after
// every chunk would cap the stream at 512 bytes per paint. Instead /proc tells when the
// program has read every byte sent and then sleeps in the poll of an idle pass, which it
// enters only with an empty receive queue. The panel is still compared with the stream
// (the whole row of the last byte, digits and characters) after every key and every 256
// chunks; an overflow shows its box and is reported.
//
// Which bytes must be in the file: those sent after the notice "Logging Data to File
// (LOG.DAT)" of the Alt-L that switched logging on stood on row 23, and taken before the
// Alt-L that switched it off was typed. An Alt-L typed while a chunk is still on its way
// makes that chunk a grey zone: the program takes the key between two bytes of it, so a
// tail of the chunk (switching on) or a head of it (switching off) may be logged; grey
// bytes are allowed in the file, never required. Every other byte must not be in it.
// Alt-C is typed only between chunks, where the panel position it resets is known.
//
// Prints bytes received, logged, lost (goal 0), the time and the rate, and the same
// figures as key=value lines at the end. Exit status 0 when nothing was lost, nothing
// extra was logged, the file kept its layout and the program never overflowed.
//
//   soak_bench [--bytes N] [--seed S] [--switch-every CHUNKS] [--clear-every CHUNKS]
//
// --switch-every and --clear-every set the mean number of chunks (some 300 bytes each)
// between two Alt-L and two Alt-C (defaults 1000 and 500).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#if VOSTRA_BENCH_HAS_HARNESS

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

#include "RandomStream.h"
#include "ProcStat.h"
#include "Spread.h"
#include "Harness.h"
#include "platform/base/FileDescriptor.h"

namespace {

using namespace vostra::e2e;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kQueueSize = 512;
constexpr int kPanelTop = 9, kPanelBottom = 21, kBytesPerRow = 18;
const std::string kNotice = "Logging Data to File (LOG.DAT)";
const std::string kOverflowText = "COMMUNICATION BUFFER OVERFLOW ERROR";

// ---- The stream and what each byte of it must do in the log.

// One period of logging, as offsets into the stream: bytes in [mustStart, mustEnd) must
// be logged; the file may also hold a tail of [greyStart, mustStart) and a head of
// [mustEnd, greyEnd).
struct Period {
  std::size_t greyStart = 0, mustStart = 0, mustEnd = 0, greyEnd = 0;
};

using vostra::bench::randomStream;

std::string hexOf(unsigned char byte) {
  char text[3];
  std::snprintf(text, sizeof text, "%02X", byte);
  return text;
}

char shownOf(unsigned char byte) { return byte >= 32 && byte <= 126 ? static_cast<char>(byte) : ' '; }

// ---- The screen.

std::string spaces(std::size_t count) { return std::string(count, ' '); }

// The panel row that holds the last of the `shown` bytes received since the display was
// last cleared, which end at `end` in the stream: its hexadecimal part (columns 2-58)
// and its character part (columns 60-79) as they must read once that byte is shown.
struct PanelRow {
  int row = kPanelTop;
  std::string hex, characters;
};

PanelRow lastPanelRow(std::string_view stream, std::size_t end, std::size_t shown) {
  const std::size_t last = shown - 1;
  const std::size_t place = last % kBytesPerRow;
  PanelRow expected;
  expected.row = static_cast<int>(std::min<std::size_t>(kPanelTop + last / kBytesPerRow, kPanelBottom));
  expected.hex = " ";
  expected.characters = " ";
  for (std::size_t i = end - place - 1; i < end; ++i) {
    const auto byte = static_cast<unsigned char>(stream[i]);
    expected.hex += " " + hexOf(byte);
    expected.characters += shownOf(byte);
  }
  expected.hex += spaces(57 - expected.hex.size());
  expected.characters += spaces(20 - expected.characters.size());
  return expected;
}

bool showsRow(const UtilProcess& util, const PanelRow& expected) {
  return util.text(expected.row, 2, 58) == expected.hex && util.text(expected.row, 60, 79) == expected.characters;
}

bool panelEmpty(const UtilProcess& util) {
  for (int row = kPanelTop; row <= kPanelBottom; ++row)
    if (util.text(row, 2, 58) != spaces(57) || util.text(row, 60, 79) != spaces(20)) return false;
  return true;
}

bool noticeShown(const UtilProcess& util) { return util.text(23, 26, 55) == kNotice; }
bool noticeGone(const UtilProcess& util) { return util.row(23) == spaces(80); }

bool overflowShown(const UtilProcess& util) {
  for (int row = 2; row <= 24; ++row)
    if (util.row(row).find(kOverflowText) != std::string::npos) return true;
  return false;
}

bool mainMenuShown(const UtilProcess& util) { return util.row(4).find("MAIN MENU") != std::string::npos; }

// ---- What the program is doing, from /proc.

// Watches the program through /proc/<pid>: how many bytes its reads have returned in all
// (rchar of /proc/<pid>/io: the serial line and the keyboard), and whether it is asleep
// in the poll of an idle pass, which it enters only when its receive queue is empty.
class ProcessWatch {
 public:
  explicit ProcessWatch(pid_t pid)
      : io_(::open(("/proc/" + std::to_string(pid) + "/io").c_str(), O_RDONLY | O_CLOEXEC)),
        syscall_(::open(("/proc/" + std::to_string(pid) + "/syscall").c_str(), O_RDONLY | O_CLOEXEC)),
        pid_(pid) {}

  bool usable() { return readAll(io_).find("rchar:") != std::string::npos && !readAll(syscall_).empty(); }

  std::uint64_t bytesRead() {
    const std::string io = readAll(io_);
    const std::size_t at = io.find("rchar:");
    return at == std::string::npos ? 0 : std::strtoull(io.c_str() + at + 6, nullptr, 10);
  }

  // Blocked in poll on three or more descriptors (keyboard, line, and the program's own
  // wake-ups); a poll that only looks (timeout 0) never blocks, so it never shows here.
  bool idleInPoll() {
    std::istringstream fields(readAll(syscall_));
    long number = -1;
    std::string fds, count;
    if (!(fields >> number >> fds >> count)) return false;  // "running"
    const bool poll = number == kPoll || number == kPpoll;
    return poll && std::strtoul(count.c_str(), nullptr, 16) >= 3;
  }

  // utime + stime in seconds (fields 14 and 15 of /proc/<pid>/stat).
  double cpuSeconds() const { return vostra::bench::treeCpuSeconds(pid_); }

 private:
#ifdef SYS_poll
  static constexpr long kPoll = SYS_poll;
#else
  static constexpr long kPoll = -2;
#endif
  static constexpr long kPpoll = SYS_ppoll;

  static std::string readAll(const vostra::FileDescriptor& fd) {
    char buffer[1024];
    ssize_t n = fd ? ::pread(fd.get(), buffer, sizeof buffer - 1, 0) : -1;
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
  }

  vostra::FileDescriptor io_, syscall_;
  pid_t pid_;
};

// ---- The session with the program.

struct Settings {
  std::size_t bytes = 20u << 20;
  std::uint64_t seed = 7316;
  unsigned switchEvery = 1000;  // chunks per Alt-L, on average
  unsigned clearEvery = 500;    // chunks per Alt-C, on average
};

// What went wrong while driving the program; empty when nothing did.
struct Failure {
  std::string what;
  bool overflow = false;  // the program showed the receive queue's overflow
  explicit operator bool() const { return !what.empty(); }
};

// Drives one run. Pacing: a chunk has been taken when the program has read every byte of
// it from the line (0xFF comes doubled while the line marks errors, which the first
// chunks measure) and then sleeps in an idle poll; so the next chunk always meets an
// empty queue. The panel is compared with the stream whenever a key was typed and every
// kScreenCheckEvery chunks, which also brings the count of keyboard bytes up to date.
class Soak {
 public:
  explicit Soak(const Settings& settings)
      : settings_(settings), stream_(randomStream(settings.bytes, settings.seed)), util_(options()), watch_(util_.pid()),
        random_(settings.seed ^ 0x5eedULL) {
    util_.alsoDrain(printer_);
  }

  Failure run();

  std::size_t shown() const { return shown_; }
  std::size_t switches() const { return switches_; }
  std::size_t clears() const { return clears_; }
  std::size_t screenChecks() const { return screenChecks_; }
  double seconds() const { return seconds_; }
  double cpuShare() const { return cpuShare_; }
  // The paced rate with logging off and on, over the chunks that were neither compared
  // with the panel nor had a key typed (those wait for a paint, up to 20 ms).
  double pacedRate(bool logging) const {
    const Paced& p = paced_[logging ? 1 : 0];
    return p.seconds > 0 ? static_cast<double>(p.bytes) / p.seconds : 0;
  }
  // The same, MiB of the stream by MiB (where a MiB had at least kLeastPaced paced
  // bytes in that mode): the repetitions the spread of the figure comes from.
  std::vector<double> pacedRates(bool logging) const {
    std::vector<double> rates;
    for (const auto& [segment, part] : paced_[logging ? 1 : 0].bySegment)
      if (part.bytes >= kLeastPaced && part.seconds > 0) rates.push_back(static_cast<double>(part.bytes) / part.seconds);
    return rates;
  }
  // The whole soak's rate (keys and panel checks included), MiB by MiB.
  const std::vector<double>& segmentRates() const { return segmentRates_; }
  const std::vector<Period>& periods() const { return periods_; }
  std::string_view stream() const { return stream_; }
  std::string log() const { return directory_.read("LOG.DAT"); }
  std::string dump() const { return util_.dump(); }

 private:
  static constexpr std::size_t kScreenCheckEvery = 256;
  static constexpr std::size_t kSegment = 1 << 20;
  static constexpr std::size_t kLeastPaced = 64 << 10;

  UtilProcess::Options options() {
    UtilProcess::Options o;
    o.environment.push_back(printer_.environment());
    o.workingDirectory = directory_.path().string();
    return o;
  }

  Failure enterTerminalMode();
  Failure sendAll();
  Failure leaveAndExit();
  Failure sendChunk(std::size_t size, bool switchDuringChunk, bool checkScreen);
  void typeLoggingSwitch(std::size_t chunkStart, std::size_t chunkEnd);
  Failure switchLogging();
  Failure clearDisplay();
  Failure wait(const std::function<bool()>& condition, const std::string& what);
  Failure waitTaken();
  Failure recount();
  std::size_t nextChunkSize();
  std::uint64_t lineBytes() const { return sent_ + (doubled_ ? sentFF_ : 0); }

  Settings settings_;
  std::string stream_;
  ScratchDirectory directory_;
  PrinterPty printer_;
  UtilProcess util_;
  ProcessWatch watch_;
  std::mt19937_64 random_;
  std::size_t sent_ = 0;        // bytes written to the line
  std::size_t sentFF_ = 0;      // of them 0xFF
  std::size_t shown_ = 0;       // bytes the program has taken
  std::size_t sinceClear_ = 0;  // bytes shown since the display was last cleared
  std::uint64_t otherBytes_ = 0;  // bytes read that are not from the line (keys, replies)
  bool doubled_ = true;         // 0xFF arrives twice
  bool doublingKnown_ = false;
  bool logging_ = false;
  std::vector<Period> periods_;
  std::size_t switches_ = 0, clears_ = 0, screenChecks_ = 0;
  double seconds_ = 0, cpuShare_ = 0;
  struct Part {
    std::size_t bytes = 0;
    double seconds = 0;
  };
  struct Paced {
    std::size_t bytes = 0;
    double seconds = 0;
    std::map<std::size_t, Part> bySegment;  // by MiB of the stream
  } paced_[2];
  std::vector<double> segmentRates_;
};

Failure Soak::wait(const std::function<bool()>& condition, const std::string& what) {
  bool overflow = false, ended = false;
  bool met = util_.waitUntil([&] {
    overflow = overflowShown(util_);
    ended = !util_.running();
    return overflow || ended || condition();
  });
  const std::string after = " after " + std::to_string(shown_) + " bytes taken";
  if (overflow) return {"the receive queue overflowed (\"" + kOverflowText + "\")" + after, true};
  if (ended) return {"the program ended while waiting for " + what + after};
  if (!met) return {"timed out waiting for " + what + after};
  return {};
}

// With the panel just compared (every byte sent has been shown, every key typed has been
// taken): what the reads returned beyond the line's bytes is keys and terminal replies.
// The first time 0xFF bytes have been sent, this also tells whether the line doubles them.
Failure Soak::recount() {
  const std::uint64_t read = watch_.bytesRead();
  if (!doublingKnown_ && sentFF_ > 0) {
    const std::uint64_t extra = read - otherBytes_ - sent_;
    if (extra != 0 && extra != sentFF_)
      return {"the program read " + std::to_string(extra) + " bytes more than were sent with " +
              std::to_string(sentFF_) + " 0xFF among them"};
    doubled_ = extra == sentFF_;
    doublingKnown_ = true;
  }
  if (read < lineBytes() + otherBytes_) return {"the program read fewer bytes than the panel shows"};
  otherBytes_ = read - lineBytes();
  return {};
}

// Spins (the program's output drained all along) until the program has read every byte
// sent and then sits in an idle poll: its receive queue is empty.
Failure Soak::waitTaken() {
  const std::uint64_t target = lineBytes() + otherBytes_;
  const auto deadline = Clock::now() + kDefaultTimeout;
  for (unsigned spin = 0;; ++spin) {
    util_.drain();
    printer_.drain();
    if (watch_.bytesRead() >= target && watch_.idleInPoll()) return {};
    if (spin % 64 == 63) {
      if (overflowShown(util_)) return wait([] { return false; }, "");
      if (Clock::now() > deadline) return wait([] { return false; }, "the program to take a chunk");
    }
    std::this_thread::sleep_for(std::chrono::microseconds(20));
  }
}

Failure Soak::enterTerminalMode() {
  if (!watch_.usable()) return {"/proc/" + std::to_string(util_.pid()) + "/io or /syscall cannot be read"};
  if (auto failure = wait([&] { return mainMenuShown(util_) && util_.row(25).find("COM1:") != std::string::npos; },
                          "the main menu"))
    return failure;
  util_.keyDown();
  util_.keyEnter();
  if (auto failure = wait(
          [&] {
            return util_.row(2).find("<Alt><1> = Transmit <Esc> Character") != std::string::npos &&
                   panelEmpty(util_) && util_.text(22, 1, 1) == utf8FromCp437("\xC8");
          },
          "terminal mode"))
    return failure;
  otherBytes_ = watch_.bytesRead();
  return {};
}

// Mostly chunks of a few hundred bytes up to the queue's size; now and then a few bytes
// only, so that keys also land after short runs.
std::size_t Soak::nextChunkSize() {
  std::uniform_int_distribution<std::size_t> small(1, 17), large(128, kQueueSize), pick(0, 15);
  std::size_t size = pick(random_) == 0 ? small(random_) : large(random_);
  return std::min(size, stream_.size() - sent_);
}

// Types Alt-L and notes the period. With a chunk on its way ([chunkStart, chunkEnd) not
// yet shown) that chunk becomes a grey zone; between chunks both are the same offset.
void Soak::typeLoggingSwitch(std::size_t chunkStart, std::size_t chunkEnd) {
  util_.keyAlt('l');
  ++switches_;
  logging_ = !logging_;
  if (logging_) {
    periods_.push_back({chunkStart, chunkEnd, chunkEnd, chunkEnd});
  } else {
    periods_.back().mustEnd = chunkStart;
    periods_.back().greyEnd = chunkEnd;
  }
}

Failure Soak::switchLogging() {
  typeLoggingSwitch(sent_, sent_);
  if (auto failure = logging_ ? wait([&] { return noticeShown(util_); }, "the logging notice")
                              : wait([&] { return noticeGone(util_); }, "the logging notice to go"))
    return failure;
  return recount();
}

Failure Soak::clearDisplay() {
  util_.keyAlt('c');
  ++clears_;
  sinceClear_ = 0;
  if (auto failure = wait([&] { return panelEmpty(util_); }, "the panel to clear")) return failure;
  return recount();
}

Failure Soak::sendChunk(std::size_t size, bool switchDuringChunk, bool checkScreen) {
  const auto began = Clock::now();
  const std::size_t start = sent_;
  const std::string_view chunk = std::string_view(stream_).substr(start, size);
  printer_.send(chunk);
  sent_ += size;
  sentFF_ += static_cast<std::size_t>(std::count(chunk.begin(), chunk.end(), '\xFF'));
  if (switchDuringChunk) typeLoggingSwitch(start, sent_);
  if (switchDuringChunk || checkScreen || !doublingKnown_) {
    ++screenChecks_;
    const PanelRow expected = lastPanelRow(stream_, sent_, sinceClear_ + size);
    if (auto failure = wait([&] { return showsRow(util_, expected) && noticeShown(util_) == logging_; },
                            "the last byte of a chunk on the panel"))
      return failure;
    if (auto failure = recount()) return failure;
  } else {
    if (auto failure = waitTaken()) return failure;
    Paced& p = paced_[logging_ ? 1 : 0];
    const double took = std::chrono::duration<double>(Clock::now() - began).count();
    p.bytes += size;
    p.seconds += took;
    Part& part = p.bySegment[start / kSegment];
    part.bytes += size;
    part.seconds += took;
  }
  shown_ += size;
  sinceClear_ += size;
  if (logging_ && !switchDuringChunk) periods_.back().mustEnd = periods_.back().greyEnd = sent_;
  return {};
}

// Before each chunk: an Alt-C with odds 1 in clearEvery; an Alt-L with odds 1 in
// switchEvery, two times in three between chunks and once while the chunk is on its way.
Failure Soak::sendAll() {
  std::uniform_real_distribution<double> dice(0, 1);
  const double cpuBefore = watch_.cpuSeconds();
  const auto start = Clock::now();
  auto segmentStart = start;
  std::size_t segmentBytes = 0;
  for (std::size_t chunks = 1; sent_ < stream_.size(); ++chunks) {
    const bool keys = doublingKnown_;  // none until the count of line bytes is known
    if (keys && sinceClear_ > 0 && dice(random_) * settings_.clearEvery < 1)
      if (auto failure = clearDisplay()) return failure;
    const double roll = dice(random_) * settings_.switchEvery;
    if (keys && roll < 2.0 / 3)
      if (auto failure = switchLogging()) return failure;
    const bool switchDuring = keys && roll >= 2.0 / 3 && roll < 1;
    const std::size_t size = nextChunkSize();
    const bool last = sent_ + size == stream_.size();
    if (auto failure = sendChunk(size, switchDuring, last || chunks % kScreenCheckEvery == 0)) return failure;
    if (sent_ - segmentBytes >= kSegment || last) {
      const auto now = Clock::now();
      segmentRates_.push_back(static_cast<double>(sent_ - segmentBytes) / std::chrono::duration<double>(now - segmentStart).count());
      segmentStart = now;
      segmentBytes = sent_;
    }
  }
  seconds_ = std::chrono::duration<double>(Clock::now() - start).count();
  cpuShare_ = (watch_.cpuSeconds() - cpuBefore) / seconds_;
  return {};
}

Failure Soak::leaveAndExit() {
  util_.keyEsc();
  if (auto failure = wait([&] { return mainMenuShown(util_) && util_.row(22) == spaces(80); },
                          "the main menu after Esc"))
    return failure;
  util_.keyEsc();
  if (auto failure = wait([&] { return util_.row(7).find("EXIT PROGRAM") != std::string::npos; },
                          "the exit confirmation"))
    return failure;
  util_.keyEnter();
  auto status = util_.waitExit();
  if (!status) return {"the program did not end after Esc, Enter"};
  if (*status != ExitStatus::exitedWith(0)) {
    std::ostringstream text;
    text << "the program " << *status;
    return {text.str()};
  }
  return {};
}

Failure Soak::run() {
  if (auto failure = enterTerminalMode()) return failure;
  if (auto failure = sendAll()) return failure;
  return leaveAndExit();
}

// ---- LOG.DAT read back.

struct LogLine {
  std::string text;
  int number = 0;  // from 1
};

std::vector<LogLine> splitLines(std::string_view file, int& formatErrors) {
  std::vector<LogLine> lines;
  int number = 0;
  while (!file.empty()) {
    std::size_t end = file.find("\r\n");
    if (end == std::string_view::npos) {
      ++formatErrors;  // text after the last line end
      break;
    }
    lines.push_back({std::string(file.substr(0, end)), ++number});
    file.remove_prefix(end + 2);
  }
  return lines;
}

bool isTime(std::string_view text) {
  if (text.size() != 8 || text[2] != ':' || text[5] != ':') return false;
  for (int i : {0, 1, 3, 4, 6, 7})
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

bool isHeader(const std::string& line) {
  const std::string before = spaces(9) + "ASCII HEX VALUE" + spaces(6) + "Start Time: ";
  const std::string after = spaces(8) + "ACSII CHARACTER";
  return line.size() == before.size() + 8 + after.size() && line.starts_with(before) && line.ends_with(after) &&
         isTime(std::string_view(line).substr(before.size(), 8));
}

bool isRule(const std::string& line) { return line == std::string(76, '\xC4'); }

bool isStopTime(const std::string& line) {
  const std::string before = spaces(30) + "Stop Time: ";
  return line.size() == before.size() + 8 && line.starts_with(before) &&
         isTime(std::string_view(line).substr(before.size()));
}

// The bytes of one data row: 57 characters of 3-character slots (" XX" entries after a
// run of blank slots that align the first row of a period, blank after the last), then
// one character per slot. Empty when the row does not have that form.
std::optional<std::string> dataRowBytes(const std::string& line, bool& characterMismatch) {
  if (line.size() < 57 || line.size() > 57 + kBytesPerRow) return std::nullopt;
  const std::size_t slots = line.size() - 57;
  std::string bytes;
  bool entriesBegun = false;
  for (std::size_t slot = 0; slot < kBytesPerRow + 1 && slot * 3 < 57; ++slot) {
    std::string_view group = std::string_view(line).substr(slot * 3, 3);
    if (group == "   ") {
      if (entriesBegun && slot < slots) return std::nullopt;  // a gap between entries
      if (slot < slots && line[57 + slot] != ' ') return std::nullopt;
      continue;
    }
    if (slot >= slots || group[0] != ' ') return std::nullopt;
    entriesBegun = true;
    unsigned value = 0;
    if (std::sscanf(std::string(group.substr(1)).c_str(), "%2X", &value) != 1 || hexOf(static_cast<unsigned char>(value)) != group.substr(1))
      return std::nullopt;
    bytes += static_cast<char>(value);
    if (line[57 + slot] != shownOf(static_cast<unsigned char>(value))) characterMismatch = true;
  }
  return bytes;
}

struct ParsedLog {
  std::vector<std::string> periods;  // the logged bytes of each period, in file order
  int formatErrors = 0;
  int firstBadLine = 0;
  int characterMismatches = 0;
  std::size_t bytes = 0;
};

ParsedLog parseLog(std::string_view file) {
  ParsedLog log;
  std::vector<LogLine> lines = splitLines(file, log.formatErrors);
  auto bad = [&](const LogLine& line) {
    ++log.formatErrors;
    if (log.firstBadLine == 0) log.firstBadLine = line.number;
  };
  enum class Expect { header, rule, rowOrStop, empty } expect = Expect::header;
  for (const LogLine& line : lines) {
    bool mismatch = false;
    std::optional<std::string> bytes;
    switch (expect) {
      case Expect::header:
        if (isHeader(line.text)) {
          log.periods.emplace_back();
          expect = Expect::rule;
        } else {
          bad(line);
        }
        break;
      case Expect::rule:
        if (!isRule(line.text)) bad(line);
        expect = Expect::rowOrStop;
        break;
      case Expect::rowOrStop:
        if (isHeader(line.text)) {
          log.periods.emplace_back();
          expect = Expect::rule;
        } else if (isStopTime(line.text)) {
          expect = Expect::empty;
        } else if ((bytes = dataRowBytes(line.text, mismatch))) {
          log.periods.back() += *bytes;
          log.bytes += bytes->size();
          if (mismatch) ++log.characterMismatches;
        } else {
          bad(line);
        }
        break;
      case Expect::empty:
        if (!line.text.empty()) bad(line);
        expect = Expect::header;
        break;
    }
  }
  return log;
}

// ---- The check.

struct Verdict {
  std::size_t must = 0;     // bytes that had to be logged
  std::size_t lost = 0;     // of those, not in the file
  std::size_t extra = 0;    // logged bytes that were not sent while logging, or twice
  std::size_t grey = 0;     // grey-zone bytes in the file (allowed)
  std::size_t greyZone = 0; // grey-zone bytes in all
  int periodsWrong = 0;
};

// A period is right when its bytes are exactly stream[s, s + size) with s in the grey
// zone before it and s + size in the grey zone after it.
bool periodExact(std::string_view stream, const Period& period, std::string_view logged, std::size_t& grey) {
  for (std::size_t s = period.mustStart + 1; s-- > period.greyStart;) {
    const std::size_t end = s + logged.size();
    if (end < period.mustEnd) break;
    if (end > period.greyEnd) continue;
    if (stream.substr(s, logged.size()) == logged) {
      grey = logged.size() - (period.mustEnd - period.mustStart);
      return true;
    }
  }
  return false;
}

// For a period that is not exact: matches the logged bytes in order against the sent
// ones (a short look-ahead), to count what is missing and what is extra.
void countDifferences(std::string_view stream, const Period& period, std::string_view logged, Verdict& verdict) {
  constexpr std::size_t kLookAhead = 64;
  std::size_t at = period.greyStart, mustMatched = 0;
  for (char byte : logged) {
    std::size_t limit = std::min(period.greyEnd, at + kLookAhead);
    std::size_t found = at;
    while (found < limit && stream[found] != byte) ++found;
    if (found == limit) {
      ++verdict.extra;
      continue;
    }
    if (found >= period.mustStart && found < period.mustEnd) ++mustMatched;
    at = found + 1;
  }
  verdict.lost += (period.mustEnd - period.mustStart) - mustMatched;
}

Verdict check(std::string_view stream, const std::vector<Period>& periods, const ParsedLog& log) {
  Verdict verdict;
  for (const Period& period : periods) {
    verdict.must += period.mustEnd - period.mustStart;
    verdict.greyZone += (period.mustStart - period.greyStart) + (period.greyEnd - period.mustEnd);
  }
  const std::size_t common = std::min(periods.size(), log.periods.size());
  for (std::size_t i = 0; i < common; ++i) {
    std::size_t grey = 0;
    if (periodExact(stream, periods[i], log.periods[i], grey)) {
      verdict.grey += grey;
      continue;
    }
    ++verdict.periodsWrong;
    countDifferences(stream, periods[i], log.periods[i], verdict);
  }
  for (std::size_t i = common; i < periods.size(); ++i) verdict.lost += periods[i].mustEnd - periods[i].mustStart;
  for (std::size_t i = common; i < log.periods.size(); ++i) verdict.extra += log.periods[i].size();
  verdict.periodsWrong += static_cast<int>(std::max(periods.size(), log.periods.size()) - common);
  return verdict;
}

Settings parseArguments(int argc, char** argv) {
  Settings settings;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--bytes" && i + 1 < argc) {
      settings.bytes = std::max<std::size_t>(1, std::strtoull(argv[++i], nullptr, 10));
    } else if (arg == "--seed" && i + 1 < argc) {
      settings.seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (arg == "--switch-every" && i + 1 < argc) {
      settings.switchEvery = std::max(1u, static_cast<unsigned>(std::atoi(argv[++i])));
    } else if (arg == "--clear-every" && i + 1 < argc) {
      settings.clearEvery = std::max(1u, static_cast<unsigned>(std::atoi(argv[++i])));
    } else {
      std::fprintf(stderr, "usage: soak_bench [--bytes N] [--seed S] [--switch-every CHUNKS] [--clear-every CHUNKS]\n");
      std::exit(2);
    }
  }
  return settings;
}

}  // namespace

int main(int argc, char** argv) {
  const Settings settings = parseArguments(argc, argv);
  std::printf("terminal mode soak: %zu random bytes (seed %llu) to the real vostra-util\nvostra-util: %s\n\n",
              settings.bytes, static_cast<unsigned long long>(settings.seed), VOSTRA_UTIL_PATH);
  std::fflush(stdout);
  Soak soak(settings);
  const Failure failure = soak.run();
  const std::string file = soak.log();
  const ParsedLog log = parseLog(file);
  const Verdict verdict = check(soak.stream(), soak.periods(), log);
  const double rate = soak.seconds() > 0 ? static_cast<double>(soak.shown()) / soak.seconds() : 0;

  std::printf("bytes received (shown on the panel)   %12zu of %zu sent\n", soak.shown(), settings.bytes);
  std::printf("bytes that had to be logged           %12zu in %zu periods of logging (%zu Alt-L, %zu Alt-C)\n",
              verdict.must, soak.periods().size(), soak.switches(), soak.clears());
  std::printf("bytes logged (entries in LOG.DAT)     %12zu in %zu periods, %zu bytes of file\n", log.bytes,
              log.periods.size(), file.size());
  std::printf("  of them in grey zones (allowed)     %12zu of %zu grey-zone bytes\n", verdict.grey, verdict.greyZone);
  std::printf("bytes lost                            %12zu (goal 0)\n", verdict.lost);
  std::printf("bytes logged that must not be         %12zu (goal 0)\n", verdict.extra);
  std::printf("LOG.DAT lines out of layout           %12d%s\n", log.formatErrors,
              log.firstBadLine ? (" (first: line " + std::to_string(log.firstBadLine) + ")").c_str() : "");
  std::printf("character parts that disagree         %12d\n", log.characterMismatches);
  std::printf("panel compared with the stream          %12zu times\n", soak.screenChecks());
  std::printf("time taken                            %12.1f s\n", soak.seconds());
  std::printf("rate achieved                         %12.0f B/s\n", rate);
  using vostra::bench::spreadOf;
  using vostra::bench::spreadText;
  const std::string segments = spreadText(spreadOf(soak.segmentRates()), "%.0f");
  const std::string pacedOff = spreadText(spreadOf(soak.pacedRates(false)), "%.0f");
  const std::string pacedOn = spreadText(spreadOf(soak.pacedRates(true)), "%.0f");
  std::printf("  MiB by MiB, min / median / max      %s B/s\n", segments.c_str());
  std::printf("  paced chunks alone, logging off     %12.0f B/s (MiB by MiB: %s)\n", soak.pacedRate(false), pacedOff.c_str());
  std::printf("  paced chunks alone, logging on      %12.0f B/s (MiB by MiB: %s)\n", soak.pacedRate(true), pacedOn.c_str());
  std::printf("vostra-util CPU meanwhile             %12.1f %% of a core\n", 100.0 * soak.cpuShare());
  if (failure) std::printf("\nFAILED: %s\n%s\n", failure.what.c_str(), soak.dump().c_str());

  std::printf("\n# key=value\n");
  std::printf("soak_sent=%zu\nsoak_received=%zu\nsoak_must_log=%zu\nsoak_logged=%zu\nsoak_lost=%zu\n", settings.bytes,
              soak.shown(), verdict.must, log.bytes, verdict.lost);
  std::printf("soak_extra=%zu\nsoak_format_errors=%d\nsoak_seconds=%.2f\nsoak_rate=%.0f\nsoak_overflow=%d\n",
              verdict.extra, log.formatErrors + log.characterMismatches, soak.seconds(), rate,
              failure.overflow ? 1 : 0);
  std::printf("soak_paced_rate_logging_off=%s\nsoak_paced_rate_logging_on=%s\n", pacedOff.c_str(), pacedOn.c_str());
  std::printf("soak_segment_rate=%s\n", segments.c_str());
  std::printf("soak_failure=%s\n", failure ? failure.what.c_str() : "none");
  const bool good = !failure && verdict.lost == 0 && verdict.extra == 0 && log.formatErrors == 0 &&
                    log.characterMismatches == 0 && verdict.periodsWrong == 0;
  return good ? 0 : 1;
}

#else

int main() {
  std::fprintf(stderr, "soak_bench was built without the end-to-end harness (VOSTRA_TESTS=OFF)\n");
  return 1;
}

#endif
