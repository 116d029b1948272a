#pragma once
// The command line of vostra-sim: what the printer is like (buffer, rate, line ends),
// where it is reachable and logged, and the faults a test asks for.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vostra::sim {

struct Faults {
  bool noReply = false;                      // never answer a directory request
  int replyDelayMs = 0;                      // answer this much later
  bool neverXon = false;                     // XOFF stays in force for ever
  long floodLines = 0;                       // > 0: answer with this many lines at full speed
  std::optional<std::uint64_t> hangupAfter;  // close the line after this many bytes
};

struct Options {
  std::string linkPath;   // symlink to the device, empty for none
  std::string logPath;    // transcript, empty for none
  std::string statePath;  // flash kept between runs, empty for none
  std::size_t bufferBytes = 32768;
  double rate = 2400.0;        // bytes per second drained from the input buffer
  std::size_t highWater = 0;   // XOFF at this fill level; 0: a quarter of the buffer
  std::size_t lowWater = 0;    // XON at this fill level; 0: an eighth of the buffer
  bool crlf = false;           // directory lines end with CR LF instead of CR
  int imageSilenceMs = 1000;   // silence that ends an image whose format cannot be followed
  std::optional<double> exitAfterIdleSeconds;
  Faults faults;
};

enum class Action { Run, Help, Version, UsageError };

struct ParsedCommandLine {
  Action action = Action::Run;
  Options options;
  std::string error;  // for UsageError
};

ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments);
std::string usageText();

}  // namespace vostra::sim
