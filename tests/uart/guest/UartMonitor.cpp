// uart-monitor DEVICE [--term-at N]: runs in the guest beside vostra-util and watches
// the serial port from a descriptor of its own. Every millisecond it reads the driver's transmit queue
// (TIOCOUTQ) and the line settings (termios); on SIGTERM it prints the largest queue seen
// and, for each line setting met, how often it was seen and the largest queue under it:
//
//   outq-max 512
//   setting 9600 7E1 samples 2150 outq-max 512
//
// It reads nothing from the port, so every received byte stays for the program. With
// --term-at N it sends SIGTERM to vostra-util once the queue holds N bytes or more (an
// operator ending the program while bytes still wait for the line), and says so:
//
//   sent SIGTERM at outq 200

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int) { stopRequested = 1; }

struct Setting {
  std::string name;
  long samples = 0;
  int outqMax = 0;
};

int baudOf(speed_t speed) {
  constexpr struct { speed_t code; int baud; } table[] = {
      {B300, 300}, {B1200, 1200}, {B2400, 2400}, {B4800, 4800},
      {B9600, 9600}, {B19200, 19200}, {B38400, 38400}, {B115200, 115200}};
  for (const auto& entry : table)
    if (entry.code == speed) return entry.baud;
  return -1;
}

// "9600 7E1": speed, data bits, parity, stop bits.
std::string describe(const termios& mode) {
  const tcflag_t size = mode.c_cflag & CSIZE;
  const int bits = size == CS5 ? 5 : size == CS6 ? 6 : size == CS7 ? 7 : 8;
  const char parity = (mode.c_cflag & PARENB) == 0 ? 'N' : (mode.c_cflag & PARODD) != 0 ? 'O' : 'E';
  const int stop = (mode.c_cflag & CSTOPB) != 0 ? 2 : 1;
  return std::to_string(baudOf(cfgetospeed(&mode))) + " " + std::to_string(bits) + parity + std::to_string(stop);
}

Setting& settingNamed(std::vector<Setting>& settings, const std::string& name) {
  for (Setting& setting : settings)
    if (setting.name == name) return setting;
  settings.push_back(Setting{name});
  return settings.back();
}

// The process whose name is `name`; -1 when there is none.
pid_t processNamed(const std::string& name) {
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return -1;
  pid_t found = -1;
  while (dirent* entry = ::readdir(proc)) {
    std::ifstream comm(std::string("/proc/") + entry->d_name + "/comm");
    std::string text;
    if (std::getline(comm, text) && text == name) found = std::atoi(entry->d_name);
  }
  ::closedir(proc);
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  const bool terminates = argc == 4 && std::strcmp(argv[2], "--term-at") == 0;
  if (argc != 2 && !terminates) {
    std::fprintf(stderr, "usage: uart-monitor DEVICE [--term-at N]\n");
    return 2;
  }
  const int termAt = terminates ? std::atoi(argv[3]) : 0;
  int terminatedAt = -1;
  const int fd = ::open(argv[1], O_RDONLY | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    std::perror(argv[1]);
    return 1;
  }
  std::signal(SIGTERM, requestStop);
  std::vector<Setting> settings;
  int outqMax = 0;
  const timespec tick{0, 1000000};
  while (stopRequested == 0) {
    int queued = 0;
    termios mode{};
    if (::ioctl(fd, TIOCOUTQ, &queued) == 0 && ::tcgetattr(fd, &mode) == 0) {
      Setting& setting = settingNamed(settings, describe(mode));
      ++setting.samples;
      if (queued > setting.outqMax) setting.outqMax = queued;
      if (queued > outqMax) outqMax = queued;
      if (terminates && terminatedAt < 0 && queued >= termAt) {
        const pid_t program = processNamed("vostra-util");
        if (program > 0 && ::kill(program, SIGTERM) == 0) terminatedAt = queued;
      }
    }
    ::nanosleep(&tick, nullptr);
  }
  std::printf("outq-max %d\n", outqMax);
  if (terminatedAt >= 0) std::printf("sent SIGTERM at outq %d\n", terminatedAt);
  for (const Setting& setting : settings)
    std::printf("setting %s samples %ld outq-max %d\n", setting.name.c_str(), setting.samples, setting.outqMax);
  return 0;
}
