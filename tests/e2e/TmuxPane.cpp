/*
 * Runs tmux commands as child processes and turns what they print into rows of text or cells with
 * resolved colours. The constructor starts a detached session on a private socket, later calls
 * reach it through that same socket, and the destructor kills the server. Text and cell captures
 * are both cut or filled to 25 rows; the cell capture also tracks colour and character set state
 * while it parses. No screen is cached, so waiting means capturing afresh in the condition.
 */
#include "TmuxPane.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "CapturedRun.h"

namespace vostra::e2e {
namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;

// Blank lines keep their place as empty rows, so row indexes stay true; missing rows at the end
// are added empty.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> rows;
  std::size_t start = 0;
  while (start < text.size() && rows.size() < kRows) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    rows.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  rows.resize(kRows);
  return rows;
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a three-byte frame glyph
// counts as one.
int characters(const std::string& utf8) {
  int count = 0;
  for (unsigned char byte : utf8) count += (byte & 0xC0) != 0x80;
  return count;
}

// Expects a lead byte: 0xE2, which begins the frame glyphs, gives 3.
std::size_t utf8Length(unsigned char lead) { return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

// The colours of an SGR sequence's parameters applied to the current ones.
struct Pen {
  // -1 stands for the terminal's default colour, which differs for text and background and is
  // resolved only in cell().
  int fg = -1, bg = -1;
  bool reverse = false;
  void apply(const std::vector<int>& params) {
    for (std::size_t i = 0; i < params.size(); ++i) {
      const int p = params[i];
      if (p == 0) *this = Pen{};
      else if (p == 7) reverse = true;
      else if (p == 27) reverse = false;
      else if (p >= 30 && p <= 37) fg = p - 30;
      else if (p == 39) fg = -1;
      else if (p >= 40 && p <= 47) bg = p - 40;
      else if (p == 49) bg = -1;
      else if (p >= 90 && p <= 97) fg = p - 90;
      else if ((p == 38 || p == 48) && i + 2 < params.size() && params[i + 1] == 5) {
        (p == 38 ? fg : bg) = params[i + 2] & 7;
        // Steps over the 5 and the index, which would otherwise be read as codes of their own.
        // With 38;5;12 the foreground becomes 12 & 7 = 4.
        i += 2;
      }
    }
  }
  PaneCell cell(std::string text, bool lineDrawing) const {
    // Defaults are filled in before the swap, so reverse video with no colours set gives 0 on 7.
    const int f = fg < 0 ? 7 : fg, b = bg < 0 ? 0 : bg;
    return {std::move(text), reverse ? b : f, reverse ? f : b, lineDrawing};
  }
};

// One row of capture-pane -e: text with SGR sequences, SO and SI around line drawing.
std::vector<PaneCell> parseRow(const std::string& row, Pen& pen, bool& lineDrawing) {
  std::vector<PaneCell> cells;
  for (std::size_t i = 0; i < row.size();) {
    const auto byte = static_cast<unsigned char>(row[i]);
    if (byte == 0x0E || byte == 0x0F) {
      lineDrawing = byte == 0x0E;
      ++i;
    } else if (byte == 0x1B && i + 1 < row.size() && row[i + 1] == '[') {
      std::size_t end = row.find_first_not_of("0123456789;:", i + 2);
      if (end == std::string::npos) break;
      if (row[end] == 'm') {
        std::vector<int> params;
        std::size_t p = i + 2;
        while (p <= end) {
          std::size_t stop = row.find_first_of(";m", p);
          // An empty parameter counts as 0, so a bare ESC [ m resets the pen.
          params.push_back(stop > p ? std::stoi(row.substr(p, stop - p)) : 0);
          p = stop + 1;
        }
        pen.apply(params);
      }
      i = end + 1;
    } else if (byte == 0x1B) {
      i += 3;  // a character set designation, ESC ( B and the like
    } else {
      const std::size_t length = utf8Length(byte);
      cells.push_back(pen.cell(row.substr(i, length), lineDrawing));
      i += length;
    }
  }
  while (cells.size() < kColumns) cells.push_back(pen.cell(" ", false));
  return cells;
}

std::string uniqueSocket() {
  static std::atomic<int> count{0};
  return "vostra-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(count++);
}

}  // namespace

bool TmuxPane::available() { return runCaptured("/usr/bin/env", {"tmux", "-V"}).status == ExitStatus::exitedWith(0); }

TmuxPane::TmuxPane(const std::string& defaultTerminal, const std::string& command) : socket_(uniqueSocket()) {
  // A lone ";" separates commands within one tmux invocation. The options come before new-session
  // because the pane takes its TERM at creation, and a status line would take one of the 25 rows.
  tmux({"start-server", ";", "set", "-g", "status", "off", ";", "set", "-g", "default-terminal", defaultTerminal,
        ";", "new-session", "-d", "-x", std::to_string(kColumns), "-y", std::to_string(kRows), "-s", "test",
        command});
}

TmuxPane::~TmuxPane() { tmux({"kill-server"}); }

std::string TmuxPane::tmux(std::vector<std::string> arguments) const {
  // The first -u options belong to env, the one after tmux asks for UTF-8. Dropping TMUX detaches
  // the call from a surrounding session, and /dev/null keeps the user's configuration out.
  std::vector<std::string> all = {"-u", "TMUX", "-u", "LC_ALL", "LANG=C.UTF-8", "tmux", "-u", "-f", "/dev/null",
                                  "-L", socket_};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return runCaptured("/usr/bin/env", all).out;
}

std::vector<std::string> TmuxPane::text() const {
  std::vector<std::string> rows = lines(tmux({"capture-pane", "-p", "-t", "test"}));
  // Pads by characters, not bytes; max() keeps a longer row from becoming a huge unsigned count.
  for (std::string& row : rows) row.append(static_cast<std::size_t>(std::max(0, kColumns - characters(row))), ' ');
  return rows;
}

std::vector<std::vector<PaneCell>> TmuxPane::cells() const {
  std::vector<std::vector<PaneCell>> grid;
  // Pen and character set live outside the loop because a row can continue the state the previous
  // one ended with.
  Pen pen;
  bool lineDrawing = false;
  for (const std::string& row : lines(tmux({"capture-pane", "-p", "-e", "-t", "test"})))
    grid.push_back(parseRow(row, pen, lineDrawing));
  return grid;
}

void TmuxPane::sendKeys(const std::vector<std::string>& keys) const {
  std::vector<std::string> arguments = {"send-keys", "-t", "test"};
  arguments.insert(arguments.end(), keys.begin(), keys.end());
  tmux(arguments);
}

std::string TmuxPane::display(const std::string& format) const {
  std::string out = tmux({"display-message", "-p", "-t", "test", format});
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

bool TmuxPane::waitUntil(const std::function<bool()>& condition, milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Tested before the deadline, so the condition runs at least once even with a zero timeout.
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(milliseconds(50));  // between two captures, not an assertion
  }
}

}  // namespace vostra::e2e
