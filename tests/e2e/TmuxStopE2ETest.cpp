// A stop request under a shell with job control, in a real tmux: the program gives the
// terminal back (the normal screen, the cursor shown) and really stops; the shell's
// "fg" continues it, and it takes the terminal again, paints the whole picture and
// reads the keys raw as before.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "FirstScreen.h"
#include "TmuxPane.h"

namespace vostra::e2e {
namespace {

// The process whose parent is `parent`, from /proc; -1 when there is none.
pid_t childOf(pid_t parent) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int ppid = 0;
    if (std::sscanf(text.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent)
      return static_cast<pid_t>(std::stoi(name));
  }
  return -1;
}

// The state letter of `pid` in /proc: 'T' when stopped.
char stateOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
}

bool anyRowHas(const TmuxPane& pane, const std::string& text) {
  for (const std::string& row : pane.text())
    if (row.find(text) != std::string::npos) return true;
  return false;
}

std::string trimmed(std::string row) {
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

// Every row reads as on the first screen.
bool showsFirstScreen(const TmuxPane& pane) {
  const std::vector<std::string> want = firstScreenPicture();
  const std::vector<std::string> got = pane.text();
  for (std::size_t row = 0; row < want.size(); ++row)
    if (trimmed(got[row]) != trimmed(want[row])) return false;
  return true;
}

std::string dump(const TmuxPane& pane) {
  std::string out;
  for (const std::string& row : pane.text()) out += "|" + row + "|\n";
  return out + "alternate screen " + pane.display("#{alternate_on}") + ", cursor " + pane.display("#{cursor_flag}");
}

TEST(TmuxStopE2E, AStopGivesTheTerminalToTheShellAndFgTakesItBack) {
  if (!TmuxPane::available()) GTEST_SKIP() << "tmux is not installed (scripts/deps.sh installs it)";
  TmuxPane pane("tmux-256color", "env -u LC_ALL PS1='shell$ ' LANG=C.UTF-8 bash --norc --noprofile -i");
  ASSERT_TRUE(pane.waitUntil([&] { return anyRowHas(pane, "shell$"); })) << dump(pane);
  pane.sendKeys({std::string("env -u LINES -u COLUMNS VOSTRA_COM1=/dev/null/none ") + VOSTRA_UTIL_PATH, "Enter"});
  ASSERT_TRUE(pane.waitUntil([&] { return anyRowHas(pane, std::string(kTitle)); })) << dump(pane);
  const pid_t shell = std::stoi(pane.display("#{pane_pid}"));
  const pid_t util = childOf(shell);
  ASSERT_GT(util, 0);
  EXPECT_EQ(pane.display("#{alternate_on}"), "1");

  ASSERT_EQ(::kill(util, SIGTSTP), 0);
  EXPECT_TRUE(pane.waitUntil([&] { return stateOf(util) == 'T' && anyRowHas(pane, "Stopped"); })) << dump(pane);
  EXPECT_EQ(pane.display("#{alternate_on}"), "0") << dump(pane);
  EXPECT_EQ(pane.display("#{cursor_flag}"), "1") << dump(pane);
  EXPECT_FALSE(anyRowHas(pane, std::string(kTitle))) << dump(pane);

  pane.sendKeys({"fg", "Enter"});
  ASSERT_TRUE(pane.waitUntil([&] { return showsFirstScreen(pane); })) << dump(pane);
  EXPECT_EQ(pane.display("#{alternate_on}"), "1");
  // Raw again: a key arrives at once, without Enter, and moves the highlight.
  pane.sendKeys({"Down"});
  EXPECT_TRUE(pane.waitUntil([&] { return pane.cells()[mainMenuItemRow(2) - 1][31].background == 7; })) << dump(pane);
}

}  // namespace
}  // namespace vostra::e2e
