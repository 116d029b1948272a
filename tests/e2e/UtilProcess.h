#pragma once
// The real vostra-util in a pseudo-terminal of its own, seen through libvterm.
//
//   UtilProcess util;                                  // 25 x 80, TERM=xterm-256color
//   ASSERT_TRUE(util.waitForText(3, "MAIN MENU")) << util.dump();
//   util.keyEsc();                                     // a lone Esc (see keyEsc)
//   util.keyEnter();
//   auto status = util.waitExit();
//   ASSERT_TRUE(status);
//   EXPECT_EQ(*status, ExitStatus::exitedWith(0));
//
// Rows and columns count from 1. Every wait drains the program's output (and that of the
// sources added with alsoDrain) while it waits, and returns false on its timeout instead
// of failing by itself: assert on the result and print dump() for the picture. Nothing
// here sleeps as an assertion. The destructor kills and reaps the program if it is still
// running.

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Drainable.h"
#include "VtermGrid.h"
#include "platform/base/FileDescriptor.h"

#ifndef VOSTRA_UTIL_PATH
#error "VOSTRA_UTIL_PATH must name the vostra-util binary"
#endif

namespace vostra::e2e {

// How a process ended: exited with `code`, or was killed by `signal`.
struct ExitStatus {
  bool exited = false;
  int code = 0;
  int signal = 0;

  static ExitStatus exitedWith(int code) { return {true, code, 0}; }
  static ExitStatus killedBy(int signal) { return {false, 0, signal}; }
  static ExitStatus fromWaitStatus(int status);
  friend bool operator==(const ExitStatus&, const ExitStatus&) = default;
};
std::ostream& operator<<(std::ostream& out, const ExitStatus& status);

// The parts of a terminal's mode that a full-screen program changes and must put back.
bool sameLineModes(const termios& a, const termios& b);
std::string describeLineModes(const termios& mode);  // "ICANON ECHO ISIG IXON OPOST ..."

// After a lone Esc the program waits 30 ms for a following byte before it takes the Esc
// as Esc; anything typed sooner would make an Alt+key. The next input waits this long.
inline constexpr milliseconds kEscGap{100};

class UtilProcess : public Drainable {
 public:
  struct Options {
    std::string program = VOSTRA_UTIL_PATH;
    std::vector<std::string> arguments;
    std::string workingDirectory;  // empty: the test's own
    // Added to (or replacing entries of) the test's environment, e.g.
    // {"VOSTRA_COM1", printer.path()}. TERM=xterm-256color and LANG=C.UTF-8 are set,
    // LC_*, LINES, COLUMNS, ESCDELAY and VOSTRA_COM1/2 removed, before these are applied.
    std::vector<std::pair<std::string, std::string>> environment;
    int rows = 25;
    int cols = 80;
    long fileSizeLimit = -1;  // RLIMIT_FSIZE in bytes (ulimit -f); -1: the test's own
  };

  UtilProcess();  // the default Options
  explicit UtilProcess(Options options);
  ~UtilProcess() override;
  UtilProcess(const UtilProcess&) = delete;
  UtilProcess& operator=(const UtilProcess&) = delete;

  // ---- Keys. Each goes to the program as the emulated terminal encodes it in its
  // current modes (cursor keys follow the application-cursor mode the program sets).
  void type(std::string_view bytes);  // raw bytes; "\x1b" at the end counts as a lone Esc
  // One key whose bytes arrive apart, as over a slow link: `first`, then `rest` after
  // `gap` (whatever `first` ends with; the lone-Esc gap does not apply).
  void typeSplit(std::string_view first, milliseconds gap, std::string_view rest);
  void keyEsc();                      // a lone Esc; the next input waits kEscGap
  void keyEnter();                    // CR
  void keyUp();
  void keyDown();
  void keyLeft();
  void keyRight();
  void keyFunction(int n);            // F1 to F12
  void keyAlt(char c);                // ESC then c, in one write
  void keyCtrl(char letter);          // Ctrl+letter: code 1 to 26
  void key(VTermKey key, VTermModifier mod = VTERM_MOD_NONE);  // any other key

  // ---- Waiting. Each returns true as soon as its condition holds, false on timeout.
  bool waitUntil(const std::function<bool()>& condition, milliseconds timeout = kDefaultTimeout);
  // `text` (UTF-8) appears anywhere in the row.
  bool waitForText(int row, std::string_view text, milliseconds timeout = kDefaultTimeout);
  // The row reads exactly `text` from `column` on.
  bool waitForTextAt(int row, int column, std::string_view text, milliseconds timeout = kDefaultTimeout);
  // Drains output for `duration`: lets the picture settle before checking that something
  // did NOT happen. Never the way to wait for something that should happen.
  void settle(milliseconds duration = milliseconds(300));
  // Other sources (a PrinterPty, a SimulatorProcess) that every wait drains as well.
  void alsoDrain(Drainable& source) { extras_.push_back(&source); }

  // ---- The picture (as of the last drain).
  const VtermGrid& screen() const { return grid_; }
  std::string row(int r) const { return grid_.text(r); }
  std::string text(int r, int first, int last) const { return grid_.text(r, first, last); }
  Cell cell(int r, int c) const { return grid_.cell(r, c); }
  std::string dump() const { return grid_.dump(); }
  // Every byte the program has written to its terminal so far.
  const std::string& output() const { return output_; }

  // ---- The process.
  pid_t pid() const { return pid_; }
  bool running();
  // Changes the terminal's size as a window would: the emulator, the pty (the kernel
  // sends SIGWINCH), and a SIGWINCH of our own.
  void resize(int rows, int cols);
  void signal(int signal);
  // Waits for the program to end, draining its last output; empty on timeout.
  std::optional<ExitStatus> waitExit(milliseconds timeout = kDefaultTimeout);
  // The terminal's mode before the program started, and now (after its exit: what it
  // left behind).
  const termios& modeBefore() const { return modeBefore_; }
  termios modeNow() const;
  // Sets the terminal's mode from outside, as a shell does while the program is stopped.
  void setMode(const termios& mode);

  // Drainable: the program's terminal.
  int pollDescriptor() const override { return master_.get(); }
  void drain() override;

 private:
  void start(const Options& options);
  void send(std::string_view bytes);
  void respectEscGap();
  void sendEncoded(const std::function<void()>& produce);
  std::vector<Drainable*> sources();
  void reap(int flags);

  VtermGrid grid_;
  FileDescriptor master_;
  FileDescriptor slave_;  // held so that the terminal's mode can be read after the exit
  termios modeBefore_{};
  pid_t pid_ = -1;
  std::optional<ExitStatus> status_;
  std::string output_;
  std::vector<Drainable*> extras_;
  bool capturing_ = false;
  std::string captured_;
  std::optional<std::chrono::steady_clock::time_point> loneEscAt_;
};

}  // namespace vostra::e2e
