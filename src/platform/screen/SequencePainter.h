#pragma once
// Paints the console's cells by writing the terminal's own control sequences, from its
// terminfo entry, straight to it: only the cells that changed since the last paint, and
// rows that scrolled on the console go up by the terminal's own scroll. curses can do
// the same for any terminal but spends far longer deciding how to move the cursor
// (several formatted candidates for every move); terminal mode paints up to 50 times a
// second while bytes stream in. For a UTF-8 locale: every glyph is its Unicode
// character.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/screen/Screen.h"

namespace vostra {

// The capabilities the painter uses, each a terminfo string without padding; empty
// where the terminal lacks it.
struct TerminalSequences {
  std::string cursorAddress;  // cup: row, column from 0
  std::string scrollRegion;   // csr: top, bottom line from 0
  std::string scrollUp;       // ind, at the region's bottom line
  std::string clearAll;       // clear
  std::string normal;         // sgr0
  std::string bold;
  std::string blink;
  std::string reverse;
  std::string foreground;  // setaf, empty without colours
  std::string background;  // setab
  bool cornerScrolls = false;  // a glyph in the last column of the last line scrolls

  // The current terminal's (curses or setupterm has loaded its entry); no colours
  // unless `colours`.
  static TerminalSequences ofTerminal(bool colours);
};

class SequencePainter {
 public:
  explicit SequencePainter(TerminalSequences sequences);

  // Whether a terminal with these capabilities can be painted this way: it needs at
  // least cursor addressing, attributes off and a clear.
  static bool canPaint(const TerminalSequences& sequences);

  // The bytes that take a terminal of `terminalRows` x `terminalColumns` from the last picture painted
  // to `next` (the whole of it after forget), the cursor left where `next` has it and
  // the attributes off. The picture sits at the terminal's top left.
  std::string update(const Screen& next, int terminalRows, int terminalColumns);
  // The terminal shows something else now (a resize, a return from a stop): the next
  // update clears it and paints everything.
  void forget() { shown_.reset(); }

 private:
  void scrollRows(const Screen& next, int terminalRows, std::string& out);
  void paintRow(const Screen& next, int row, bool whole, int terminalRows, int terminalColumns, std::string& out);
  void writeCell(const Cell& cell, std::string& out);
  void moveTo(int row, int column, std::string& out);
  void attributesOff(std::string& out);
  void setAttribute(std::uint8_t attr, std::string& out);
  const std::string& attributeSequence(std::uint8_t attr);

  TerminalSequences sequences_;
  std::optional<Screen> shown_;  // what the terminal shows; empty: unknown
  std::array<bool, kScreenRows + 1> incoming_{};  // rows a scroll brought in blank
  int cursorRow_ = 0;     // where the terminal's cursor is; 0: unknown
  int cursorColumn_ = 0;  // 81 after the last column (a wrap may be pending)
  int attribute_ = -1;    // the attribute set on the terminal; -1: off or unknown
  std::array<std::string, 256> attributeSequences_;  // made when first needed
  std::array<bool, 256> attributeMade_{};
};

}  // namespace vostra
