#pragma once
// A program in a pane of a real tmux, on a server of its own (a private socket), for
// tests that check what another terminal emulator makes of the program's output. The
// server runs in a UTF-8 locale without a status line; the pane's TERM is what tmux
// sets from `defaultTerminal`.
//
//   if (!TmuxPane::available()) GTEST_SKIP() << "tmux is not installed";
//   TmuxPane pane("tmux-256color", "LANG=C /path/to/program");
//   ASSERT_TRUE(pane.waitUntil([&] { return pane.text()[0].find("TITLE") != std::string::npos; }));
//
// Rows count from 0 in what text() and attributes() return; each row is padded to the
// pane's width.

#include <functional>
#include <string>
#include <vector>

#include "Drainable.h"

namespace vostra::e2e {

// One cell of a captured pane: its text (UTF-8) and what the eye sees of its colours,
// with tmux's line-drawing set noted.
struct PaneCell {
  std::string text = " ";
  int foreground = 7;  // palette 0 to 7 after reverse video and the defaults
  int background = 0;
  bool lineDrawing = false;
};

class TmuxPane {
 public:
  static bool available();

  // Runs the shell command `command` in an 80 x 25 pane.
  TmuxPane(const std::string& defaultTerminal, const std::string& command);
  ~TmuxPane();  // ends the server and everything in it
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  std::vector<std::string> text() const;                 // capture-pane -p
  std::vector<std::vector<PaneCell>> cells() const;      // capture-pane -p -e, parsed
  void sendKeys(const std::vector<std::string>& keys) const;
  // A tmux format expanded for the pane: "#{pane_pid}", "#{alternate_on}".
  std::string display(const std::string& format) const;
  // Captures again and again until `condition` holds; false after `timeout`.
  bool waitUntil(const std::function<bool()>& condition, milliseconds timeout = kDefaultTimeout) const;

 private:
  std::string tmux(std::vector<std::string> arguments) const;

  std::string socket_;
};

}  // namespace vostra::e2e
