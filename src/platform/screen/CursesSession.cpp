#include "platform/screen/CursesSession.h"

#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "platform/base/Signals.h"

namespace vostra {
namespace {

// curses' raw() leaves some input translations to the terminal's defaults; the
// program needs every byte exactly as typed.
void rawInputExactly() {
  termios mode{};
  if (::tcgetattr(STDIN_FILENO, &mode) != 0) return;
  mode.c_iflag &= ~static_cast<tcflag_t>(ISTRIP | ICRNL | INLCR | IGNCR | IXON | IXOFF |
                                         BRKINT | PARMRK);
  mode.c_lflag &= ~static_cast<tcflag_t>(ISIG | ICANON | IEXTEN | ECHO);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &mode);
  def_prog_mode();  // so that curses sets this mode again after a suspend
}

// The terminal type must be known and able to put the cursor anywhere. Checked with
// the terminfo entry alone, before curses starts: a failed newterm leaks its screen.
void requireUsableType() {
  const char* type = std::getenv("TERM");
  if (type == nullptr || *type == '\0')
    throw std::runtime_error("TERM is not set: the terminal type is unknown");
  int error = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &error) != OK)
    throw std::runtime_error(std::string("unknown terminal type \"") + type + "\"");
  bool addressable = !CursesSession::capability("cup").empty();
  del_curterm(cur_term);
  if (!addressable)
    throw std::runtime_error(std::string("the terminal type \"") + type +
                             "\" cannot move the cursor");
}

}  // namespace

CursesSession::CursesSession() {
  requireUsableType();
  screen_ = newterm(nullptr, stdout, stdin);
  if (screen_ == nullptr) throw std::runtime_error("cannot start curses on this terminal");
  set_term(screen_);
  raw();
  noecho();
  nonl();
  keypad(stdscr, FALSE);
  typeahead(-1);  // keys waiting must not cut a screen update short
  scrollok(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  rawInputExactly();
  // Until curses has once been suspended and resumed it takes itself for a low-level
  // terminfo user and flushes its output after every cursor motion: one paint of the
  // terminal panel went out in eight writes. Suspending before anything is drawn costs
  // nothing, and every paint from then on leaves in one write.
  endwin();
  doupdate();
  if (has_colors() && start_color() == OK) colours_ = true;
  // curses puts in handlers of its own for some signals: the program's win.
  installTerminationSignals();
}

CursesSession::~CursesSession() {
  endwin();
  delscreen(screen_);
}

std::string CursesSession::capability(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  std::string result;
  for (const char* p = value; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {  // padding: "$<5>", "$<100/>"
      while (*p != '\0' && *p != '>') ++p;
      if (*p == '\0') break;
      continue;
    }
    result += *p;
  }
  return result;
}

std::string CursesSession::blockCursorSequence() {
  std::string shape = capability("Ss");
  if (shape.empty()) return {};
  const char* block = tiparm(shape.c_str(), 2);
  return block ? std::string(block) : std::string();
}

std::string CursesSession::resetSequence() {
  return capability("sgr0") + capability("cnorm") + capability("Se") + capability("rmkx") +
         capability("rmcup");
}

}  // namespace vostra
