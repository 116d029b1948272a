// uart-monitor DEVICE: runs in the guest beside vostra-util and watches the serial port
// from a descriptor of its own. Every millisecond it reads the driver's transmit queue
// (TIOCOUTQ) and the line settings (termios); on SIGTERM it prints the largest queue seen
// and, for each line setting met, how often it was seen and the largest queue under it:
//
//   outq-max 512
//   setting 9600 7E1 samples 2150 outq-max 512
//
// It reads nothing from the port, so every received byte stays for the program.

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: uart-monitor DEVICE\n");
    return 2;
  }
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
    }
    ::nanosleep(&tick, nullptr);
  }
  std::printf("outq-max %d\n", outqMax);
  for (const Setting& setting : settings)
    std::printf("setting %s samples %ld outq-max %d\n", setting.name.c_str(), setting.samples, setting.outqMax);
  return 0;
}
