#pragma once
// A flash programming flow under test: the console on a FakeTerminal and FakeClock, the
// printer line on a pseudo-terminal, the host files in a fresh current directory, and
// keys typed when the screen has reached the moment they are meant for.

#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/FakeClock.h"
#include "flash/FlashProgramming.h"
#include "platform/files/HostFile.h"
#include "platform/line/SerialChannel.h"
#include "ui/ConsoleWaits.h"
#include "printer/Settings.h"
#include "support/ConsoleFixture.h"
#include "support/PtyPair.h"
#include "support/ScratchDirectory.h"

namespace vostra::testing {

inline const KeyText kUp = FakeTerminal::extended(72), kDown = FakeTerminal::extended(80);
inline const KeyText kEnter = "\r", kEscKey = "\x1b";

class FlashFlowTest : public ConsoleTest {
 protected:
  FlashFlowTest() { terminal.onWait = [this] { onWait(); }; }

  void writeFile(const std::string& name, const std::string& bytes) {
    std::ofstream(directory_.path() / name, std::ios::binary) << bytes;
  }

  // Keys typed when `ready` first holds at a wait with no keys pending, in order.
  void when(std::function<bool()> ready, std::vector<KeyText> keys) {
    steps.push_back({std::move(ready), std::move(keys)});
  }
  // A menu is waiting: the flash menus close the printer channel before they show.
  void atMenu(std::vector<KeyText> keys) {
    when([this] { return !channel.isOpen(); }, std::move(keys));
  }
  // Every character of `text` as its own key, then Enter.
  static std::vector<KeyText> typed(const std::string& text) {
    std::vector<KeyText> keys;
    for (char c : text) keys.push_back(KeyText(1, c));
    keys.push_back(kEnter);
    return keys;
  }
  void typeNow(const std::vector<KeyText>& keys) {
    for (const KeyText& key : keys) terminal.type(key);
  }

  // The item of a menu with its box at (top, left) shown highlighted, 0 for none.
  int highlighted(int top, int left, int items) {
    for (int item = 1; item <= items; ++item)
      if (inverseAt(top + 2 + item, left + 2)) return item;
    return 0;
  }

  // The flash menu and its download menu as a session shows them, from their first opening.
  void runFlashMenu() { flash.run(); }
  void runDownloadMenu() { flash.runDownloadMenu(); }
  FlashSession session() { return {console, channel, hostFile, fileSystem, settings}; }

  PtyPair printer;
  // What the session owns: the Settings and the two channels, and the file system.
  FileSystem fileSystem;
  Settings settings;
  SerialChannel channel{consoleWaits(console)};
  HostFile hostFile{fileSystem};
  FlashProgramming flash{session()};
  // The printer's answer to the next label format directory request.
  std::string reply;
  // Runs at every wait, before the next step is looked at.
  std::function<void()> watch;
  std::deque<std::pair<std::function<bool()>, std::vector<KeyText>>> steps;

 private:
  void onWait() {
    if (!reply.empty() && printer.received().ends_with("\x02WL\r")) {
      printer.writeAll(reply);
      reply.clear();
    }
    if (watch) watch();
    if (terminal.keysLeft() || steps.empty() || !steps.front().first()) return;
    typeNow(steps.front().second);
    steps.pop_front();
  }

  ScratchDirectory directory_;  // the current directory while the test runs
};

}  // namespace vostra::testing
