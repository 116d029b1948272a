// The floor of receiving on this machine: a program that does nothing but wait for the
// serial line and read it. terminal_bench starts it as it starts the utility, in a
// terminal of its own with the line's path in $VOSTRA_COM1, and feeds it the same
// schedule, trial by trial in turn with the utility.
//
//   bare_reader [--log FILE]
//
// It opens the line raw and non-blocking, writes "bare_reader ready" and then waits in
// poll for the line or a key. Each time the line wakes it, it asks the driver how many
// bytes wait (FIONREAD) and then reads until the driver is empty. A wake-up that finds
// more than 512 bytes waiting is an overflow: the utility moves everything the driver
// holds into its 512-byte receive queue on each look, so the same backlog would overflow
// that queue. Reading goes on after an overflow, so that the figures cover the whole
// stream. With --log every read's bytes are written to FILE as they come (one write a
// read, as a program logging what it receives would at the least).
//
// Any key ends it with one line on the terminal:
//   bare_reader: read N bytes, fnv1a HASH, widest W, wakeups K, overflow 0|1
// where HASH is the 64-bit FNV-1a hash of the bytes in order (in hexadecimal) and W the
// most bytes one wake-up found waiting.

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kQueueSize = 512;

struct Figures {
  std::uint64_t bytes = 0;
  std::uint64_t hash = 14695981039346656037ULL;
  int widest = 0;
  std::uint64_t wakeups = 0;
  bool overflow = false;

  void take(const unsigned char* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 1099511628211ULL;
    bytes += size;
  }
};

void writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void say(const std::string& text) { writeAll(STDOUT_FILENO, text.data(), text.size()); }

// One wake-up of the line: how much waits, then everything there is.
void readLine(int line, int log, Figures& figures) {
  int waiting = 0;
  ::ioctl(line, FIONREAD, &waiting);
  figures.widest = std::max(figures.widest, waiting);
  if (waiting > kQueueSize) figures.overflow = true;
  ++figures.wakeups;
  unsigned char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(line, buffer, sizeof buffer);
    if (n > 0) {
      figures.take(buffer, static_cast<std::size_t>(n));
      if (log >= 0) writeAll(log, reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
      if (static_cast<std::size_t>(n) < sizeof buffer) return;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  int log = -1;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--log") == 0) log = ::open(argv[++i], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const char* path = std::getenv("VOSTRA_COM1");
  const int line = path ? ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC) : -1;
  if (line < 0) {
    say("bare_reader: cannot open $VOSTRA_COM1\r\n");
    return 1;
  }
  termios raw{};
  ::tcgetattr(line, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(line, TCSANOW, &raw);
  termios keyboard{};
  const bool onTerminal = ::tcgetattr(STDIN_FILENO, &keyboard) == 0;
  if (onTerminal) {
    termios keys = keyboard;
    ::cfmakeraw(&keys);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &keys);
  }
  say("bare_reader ready\r\n");

  Figures figures;
  for (bool done = false; !done;) {
    pollfd fds[2] = {{line, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents & POLLIN) readLine(line, log, figures);
    if (fds[0].revents & (POLLHUP | POLLERR)) break;
    done = fds[1].revents != 0;
  }
  char text[160];
  std::snprintf(text, sizeof text,
                "bare_reader: read %" PRIu64 " bytes, fnv1a %016" PRIx64 ", widest %d, wakeups %" PRIu64
                ", overflow %d\r\n",
                figures.bytes, figures.hash, figures.widest, figures.wakeups, figures.overflow ? 1 : 0);
  say(text);
  if (onTerminal) ::tcsetattr(STDIN_FILENO, TCSANOW, &keyboard);
  if (log >= 0) ::close(log);
  return 0;
}
