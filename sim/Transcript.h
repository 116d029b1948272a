#pragma once
// The transcript of the line (--log FILE): one line per event, written and flushed as it
// happens, each "<seconds since start, 6 decimals> <KIND> <fields>":
//   START device=<path> link=<path or -> buffer=<n> rate=<n> high=<n> low=<n>
//   RX <offset> <hh> ...       up to 16 received bytes; offset of the first, from 0
//   LOST <offset> <count>      received bytes thrown away because the buffer was full
//   FLOW XOFF|XON|OVERFLOW level=<n>
//   CMD <Name> <key=value> ... a decoded command (names as the utility calls them)
//   PRINT kind=stored|sample|image name="..." found=yes|no
//   TX <hh> ...                up to 16 bytes sent back, as they were written
//   NOTE <text>                anything else worth knowing (a fault at work, a save)
//   HANGUP received=<n>
//   EXIT reason=signal|idle|hangup
// Text values are in double quotes; a byte outside ' '..'~', '"' and '\' are written
// as \xhh, \" and \\.

#include <cstdint>
#include <string>
#include <string_view>

#include "DecodedCommand.h"
#include "platform/base/Clock.h"
#include "platform/base/FileDescriptor.h"

namespace vostra::sim {

class Transcript {
 public:
  Transcript() = default;  // writes nothing
  // Throws std::system_error when the file cannot be created.
  Transcript(const std::string& path, Clock& clock);

  void received(std::uint64_t offset, std::string_view bytes);
  void lost(std::uint64_t offset, std::size_t count);
  void sent(std::string_view bytes);
  void command(const DecodedCommand& command);
  // A line of the given kind with its fields already formatted.
  void event(std::string_view kind, std::string_view fields);

 private:
  void write(std::string_view kind, std::string_view fields);
  std::string timeStamp() const;
  void writeText(const std::string& text);
  void hexLines(std::string_view kind, std::string_view bytes, std::uint64_t offset, bool withOffset);

  FileDescriptor file_;
  Clock* clock_ = nullptr;
  double start_ = 0.0;
};

// "..." with the escapes described above.
std::string quoted(std::string_view text);
// The fields of a CMD line: its name, then key=value pairs.
std::string describe(const DecodedCommand& command);

}  // namespace vostra::sim
