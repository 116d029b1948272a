/*
 * Talks to QEMU's QMP monitor over a Unix socket, one line of JSON for each message. The
 * constructor reads the greeting and negotiates, after which execute sends a command and takes the
 * next line that is not an event as its reply. Events met on the way are kept in events_, where
 * waitForEvent looks before it reads more. Both read through nextLine, which keeps incomplete
 * input in pending_ between calls.
 */
#include "QmpClient.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace vostra::uart {
namespace {

using Clock = std::chrono::steady_clock;

FileDescriptor connectTo(const std::filesystem::path& path) {
  FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (!fd || path.string().size() >= sizeof address.sun_path)
    throw std::runtime_error("no socket for QMP at " + path.string());
  std::strcpy(address.sun_path, path.c_str());
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    throw std::runtime_error("cannot connect to QMP at " + path.string() + ": " + std::strerror(errno));
  return fd;
}

// Searches the text for the quoted key and does not parse the JSON.
bool isEvent(std::string_view line) { return line.find("\"event\"") != std::string_view::npos; }

}  // namespace

bool succeeded(std::string_view reply) { return reply.find("\"return\"") != std::string_view::npos; }

// QMP accepts no other command before qmp_capabilities. The greeting and the negotiation each get
// the full timeout, so construction may take twice as long.
QmpClient::QmpClient(const std::filesystem::path& socket, milliseconds timeout) : socket_(connectTo(socket)) {
  const auto deadline = Clock::now() + timeout;
  if (nextLine(deadline).find("\"QMP\"") == std::string::npos)
    throw std::runtime_error("no QMP greeting at " + socket.string());
  const std::string reply = execute(R"({"execute": "qmp_capabilities"})", timeout);
  if (!succeeded(reply)) throw std::runtime_error("QMP refused its negotiation: " + reply);
}

// No id ties a reply to its command, so commands must go one at a time.
std::string QmpClient::execute(const std::string& command, milliseconds timeout) {
  const std::string line = command + "\n";
  if (::send(socket_.get(), line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size()))
    throw std::runtime_error("cannot send to QMP: " + command);
  std::string reply = nextReply(Clock::now() + timeout);
  if (reply.empty()) throw std::runtime_error("no QMP reply to " + command);
  return reply;
}

std::string QmpClient::waitForEvent(std::string_view name, milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  // The quotes make the name match whole: "RESET" does not match "GUEST_RESET".
  const std::string quoted = "\"" + std::string(name) + "\"";
  for (;;) {
    const auto found = std::find_if(events_.begin(), events_.end(),
                                    [&](const std::string& event) { return event.find(quoted) != std::string::npos; });
    if (found != events_.end()) {
      std::string event = *found;
      // Drops the older events along with the one found, so events must be awaited in the order
      // they come.
      events_.erase(events_.begin(), found + 1);
      return event;
    }
    std::string line = nextLine(deadline);
    if (line.empty()) return {};
    if (isEvent(line)) events_.push_back(std::move(line));
  }
}

std::string QmpClient::nextReply(Clock::time_point deadline) {
  for (;;) {
    std::string line = nextLine(deadline);
    // An empty line means that time ran out or the connection ended; nextLine skips blank lines,
    // so it cannot be a message.
    if (line.empty() || !isEvent(line)) return line;
    events_.push_back(std::move(line));
  }
}

std::string QmpClient::nextLine(Clock::time_point deadline) {
  for (;;) {
    // Lines already buffered are returned without a look at the deadline.
    if (const std::size_t end = pending_.find('\n'); end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) return line;
      continue;
    }
    // Worked out again each round, so data arriving in pieces does not extend the wait.
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    pollfd readable{socket_.get(), POLLIN, 0};
    if (left <= 0 || ::poll(&readable, 1, static_cast<int>(left)) <= 0) return {};
    char buffer[4096];
    const ssize_t n = ::recv(socket_.get(), buffer, sizeof buffer, 0);
    if (n <= 0) return {};  // QEMU has gone
    pending_.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace vostra::uart
