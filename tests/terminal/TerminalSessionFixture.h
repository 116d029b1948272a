#pragma once
// Runs terminal mode against a FakeTerminal console and a real pseudo-terminal that
// stands for the printer, in a fresh temporary directory. A test scripts steps (keys,
// bytes from the printer, looks at the screen); each step runs when the program has
// nothing left to do, so keys and bytes interleave exactly as scripted.

#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/HostFile.h"
#include "platform/line/SerialChannel.h"
#include "ui/ConsoleWaits.h"
#include "printer/Settings.h"
#include "platform/base/FileDescriptor.h"
#include "support/ConsoleFixture.h"
#include "support/RawPty.h"
#include "support/ScratchDirectory.h"
#include "terminal/TerminalMode.h"

namespace vostra::testing {

// The printer's end of the serial line: the master of a pty whose slave is COM1.
class PrinterLine {
 public:
  PrinterLine() {
    RawPty pty = openRawPty(true);
    master_ = std::move(pty.master);
    slave_ = std::move(pty.slave);
    slaveName_ = std::move(pty.slavePath);
  }
  const std::string& slaveName() const { return slaveName_; }

  // Sends `bytes` to the program and returns once they can be read on its side.
  void send(std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::write(master_.get(), bytes.data() + done, bytes.size() - done);
      if (n > 0) done += static_cast<std::size_t>(n);
      else waitFor(master_.get(), POLLOUT);
    }
    waitFor(slave_.get(), POLLIN);
  }
  // Bytes sent to the program that it has not taken from the line yet.
  bool unread() const {
    pollfd fd{slave_.get(), POLLIN, 0};
    return ::poll(&fd, 1, 0) > 0;
  }
  // Everything the program has written so far: a marker written behind it on the same
  // line arrives after it, so the read ends exactly there.
  std::string received() {
    const std::string marker = "\xFF\xFE\xFD";
    if (::write(slave_.get(), marker.data(), marker.size()) != static_cast<ssize_t>(marker.size()))
      throw std::runtime_error("marker");
    std::string text;
    while (text.size() < marker.size() || text.compare(text.size() - marker.size(), marker.size(), marker) != 0) {
      char buffer[256];
      ssize_t n = ::read(master_.get(), buffer, sizeof buffer);
      if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
      else if (!waitFor(master_.get(), POLLIN)) throw std::runtime_error("the marker never came back");
    }
    return text.substr(0, text.size() - marker.size());
  }

 private:
  static bool waitFor(int fd, short events) {
    pollfd p{fd, events, 0};
    return ::poll(&p, 1, 5000) > 0;
  }

  FileDescriptor master_;
  FileDescriptor slave_;
  std::string slaveName_;
};

class TerminalSession : public ConsoleTest {
 protected:
  TerminalSession() {
    ::setenv("VOSTRA_COM1", printer.slaveName().c_str(), 1);
    console.resetViewport();
    console.setColors(7, 0);
    console.clearScreen();
    console.setViewport(2, 24);
  }
  ~TerminalSession() override {
    channel.closeChannel();
    hostFile.closeChannel();
    ::unsetenv("VOSTRA_COM1");
  }

  static KeyText esc() { return "\x1b"; }
  static KeyText altOne() { return FakeTerminal::extended(120); }
  static KeyText altC() { return FakeTerminal::extended(46); }
  static KeyText altL() { return FakeTerminal::extended(38); }

  void at(std::function<void()> step) { steps_.push_back(std::move(step)); }
  void keys(std::vector<KeyText> keys) {
    at([this, keys] {
      for (const auto& key : keys) terminal.type(key);
    });
  }
  void text(std::string text) { at([this, text] { terminal.typeText(text); }); }
  void bytes(std::string bytes) { at([this, bytes] { printer.send(bytes); }); }
  // The keys at the given local time of day (what the data log stamps).
  void keysAt(LocalTime time, std::vector<KeyText> keys) {
    at([this, time, keys] {
      clock.setTimeOfDay(time);
      for (const auto& key : keys) terminal.type(key);
    });
  }
  Screen& snapshot() {
    snapshots_.emplace_back();
    Screen* screen = &snapshots_.back();
    at([this, screen] { *screen = console.screen(); });
    return *screen;
  }

  // Runs terminal mode through the scripted steps, then Esc.
  void run() {
    keys({esc()});
    terminal.onWait = [this] {
      if (printer.unread() || terminal.keysLeft() || steps_.empty()) return;
      auto step = std::move(steps_.front());
      steps_.pop_front();
      step();
    };
    try {
      runTerminal(console, channel, hostFile, openText(settings));
    } catch (...) {
      // Left by an exception: the steps not reached (Esc among them) belong to this run only.
      terminal.onWait = nullptr;
      steps_.clear();
      throw;
    }
    terminal.onWait = nullptr;
  }

  static std::string cells(const Screen& screen, int row, int first = 1, int last = 80) {
    std::string text;
    for (int column = first; column <= last; ++column) text += static_cast<char>(screen.at(row, column).ch);
    return text;
  }
  static std::string fileBytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  ScratchDirectory directory;
  PrinterLine printer;
  // What the session owns: the Settings and the two channels, and the file system.
  FileSystem fileSystem;
  Settings settings;
  SerialChannel channel{consoleWaits(console)};
  HostFile hostFile{fileSystem};

 private:
  std::deque<std::function<void()>> steps_;
  std::deque<Screen> snapshots_;  // stable addresses for the steps that fill them
};

}  // namespace vostra::testing
