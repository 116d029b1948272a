#pragma once
// Runs the real vostra-sim and talks to it over its pseudo-terminal, as the utility does.

#include <sys/types.h>

#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/FileDescriptor.h"
#include "platform/base/ControlCharacters.h"

namespace vostra::simtest {

constexpr double kPatience = 8.0;  // seconds to wait for anything that should happen


// A fresh folder under /tmp, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string path(std::string_view name = "") const;

 private:
  std::string path_;
};

struct Finished {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string output;  // standard output and standard error together
};

// Runs vostra-sim with `arguments` to its end (for --help and bad command lines).
Finished runToEnd(const std::vector<std::string>& arguments);

class SimProcess {
 public:
  // Starts vostra-sim and reads the device path it prints.
  explicit SimProcess(std::vector<std::string> arguments);
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  const std::string& device() const { return device_; }
  // Sends `signal` and waits; the exit status, or -1.
  int stop(int signal = SIGTERM);
  // The exit status once it has exited by itself within `seconds`.
  std::optional<int> waitForExit(double seconds = kPatience);

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::string device_;
};

// The utility's end of the line: the device opened raw.
class Line {
 public:
  explicit Line(const std::string& device);
  void send(std::string_view bytes);
  // Reads until `done` holds for everything received so far, or `seconds` pass.
  std::string readUntil(const std::function<bool(const std::string&)>& done, double seconds = kPatience);
  // Everything that arrives within `seconds`.
  std::string readFor(double seconds);
  // What arrives until the line has been quiet for `quiet` seconds after the first byte.
  std::string readReply(double quiet = 0.2, double seconds = kPatience);
  // True once the far end has hung up.
  bool waitForHangup(double seconds = kPatience);
  int fd() const { return fd_.get(); }

 private:
  FileDescriptor fd_;
};

// Sends STX "W" type CR and returns the reply lines without their CR: all that come
// until the line is quiet, or, when `count` is given, as soon as that many have come.
std::vector<std::string> listDirectory(Line& line, char type, std::optional<std::size_t> count = std::nullopt);
std::vector<std::string> splitLines(const std::string& reply, std::string_view end = "\r");

struct TranscriptLine {
  double time = 0;
  std::string kind;
  std::string fields;
};

std::vector<TranscriptLine> readTranscript(const std::string& path);
// Waits until some line of the transcript satisfies `match`; returns it.
std::optional<TranscriptLine> waitForTranscript(const std::string& path,
                                                const std::function<bool(const TranscriptLine&)>& match,
                                                double seconds = kPatience);
// The line's kind is `kind` and its fields contain `text`.
std::function<bool(const TranscriptLine&)> kindWith(std::string kind, std::string text = "");
// The bytes of the RX (or TX) lines, in order.
std::string transcriptBytes(const std::vector<TranscriptLine>& lines, std::string_view kind);

std::string readFile(const std::string& path);
std::string sampleFile(std::string_view name);
// A label format file cleaned as the utility sends it in naming modes 1 and 3: without
// its clear line, store trailer and end trailer.
std::string cleanedForStore(const std::string& file);

// The directory line that the simulator writes for an item.
std::string directoryLine(char module, std::string_view kind, std::string_view name, std::size_t size);

}  // namespace vostra::simtest
