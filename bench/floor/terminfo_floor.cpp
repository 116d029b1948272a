// The least a full-screen program driven by terminfo does before its first screen: load
// the terminal's entry with setupterm (libtinfo), put the terminal in raw mode, switch
// to the alternate screen and paint a first screen of about the utility's size (673
// bytes, its StatusLine inverse on row 25), then wait for a key. startup_bench measures
// it beside vostra-util, picocom and tio: the start-up that no such program can beat on
// this machine, however little it does otherwise. Built as the utility is (the C++
// runtime linked in), with nothing of the project.

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>

#include <string>

int main() {
  use_env(FALSE);
  int error = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) return 1;
  termios saved{};
  if (::tcgetattr(STDIN_FILENO, &saved) != 0) return 1;
  termios raw = saved;
  ::cfmakeraw(&raw);
  ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  std::string screen = "\x1b[?1049h\x1b[H\x1b[2J";
  screen += std::string(512, ' ');
  screen += "\x1b[25;2H\x1b[7m [COM1:9600,N,8,1], Normal Graphics, Save with DOS Filename" +
            std::string(17, ' ') + "\x1b[m";
  [[maybe_unused]] auto written = ::write(STDOUT_FILENO, screen.data(), screen.size());
  pollfd input{STDIN_FILENO, POLLIN, 0};
  ::poll(&input, 1, -1);
  ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  [[maybe_unused]] auto left = ::write(STDOUT_FILENO, "\x1b[?1049l", 8);
  return 0;
}
