#pragma once
// A client of QEMU's machine protocol (QMP) on a Unix socket: it connects, leaves the
// greeting's capabilities negotiation, runs commands and waits for events. QMP sends
// one JSON object a line (a greeting, replies, events); the client looks only for the
// keys the suite needs in them, so it carries no JSON parser.

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/FileDescriptor.h"

namespace vostra::uart {

class QmpClient {
 public:
  using milliseconds = std::chrono::milliseconds;

  // Connects to `socket` and negotiates; throws std::runtime_error when QEMU does not answer.
  explicit QmpClient(const std::filesystem::path& socket, milliseconds timeout = milliseconds(30000));

  // Runs `command` (a JSON object with "execute") and returns its reply line, which
  // holds "return" or "error"; throws when none comes within `timeout`.
  std::string execute(const std::string& command, milliseconds timeout = milliseconds(30000));
  // The line of the first event `name` ("DEVICE_DELETED") received since the client
  // connected, waiting for it up to `timeout`; empty when none came.
  std::string waitForEvent(std::string_view name, milliseconds timeout);

 private:
  // The next line QEMU sends, or empty when nothing came by `deadline`.
  std::string nextLine(std::chrono::steady_clock::time_point deadline);
  // The next line that is not an event (those are kept for waitForEvent).
  std::string nextReply(std::chrono::steady_clock::time_point deadline);

  FileDescriptor socket_;
  std::string pending_;              // bytes received past the last whole line
  std::vector<std::string> events_;  // event lines not yet waited for
};

// Whether a QMP line is a successful reply.
bool succeeded(std::string_view reply);

}  // namespace vostra::uart
