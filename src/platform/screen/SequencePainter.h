#pragma once
// Paints the console's cells by writing the terminal's own control sequences, from its
// terminfo entry, straight to it: only the cells that changed since the last paint, and
// rows that scrolled on the console go up by the terminal's own scroll where it has a
// scroll region (elsewhere the moved rows are painted again). Terminal mode paints up to
// 50 times a second while bytes stream in, so a paint decides little: a cursor address
// or a few cells rewritten to reach the next changed cell. Glyphs follow TerminalGlyphs:
// Unicode in a UTF-8 locale, the terminal's line-drawing set or ASCII elsewhere.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/screen/Screen.h"
#include "platform/screen/TerminalGlyphs.h"

namespace vostra {

class TerminfoEntry;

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
  std::string enableLineDrawing;  // enacs: makes the line-drawing set reachable
  std::string enterLineDrawing;   // smacs
  std::string exitLineDrawing;    // rmacs
  std::string insertOne;          // ich1: a blank inserted before the glyph that follows
  std::string insertSome;         // ich: that many blanks
  std::string enterInsert;        // smir
  std::string exitInsert;         // rmir
  bool cornerScrolls = false;  // a glyph in the last column of the last line scrolls
  bool erasesInBackground = false;  // bce: a clear fills with the current background
  TerminalGlyphs glyphs = TerminalGlyphs::unicode();

  // Whether cells are painted in their colours (else a light background is inverse).
  bool colours() const { return !foreground.empty() && !background.empty(); }

  // The sequences of `entry`, with colours when it has them, glyphs in Unicode when
  // `unicode` (a UTF-8 locale) and otherwise in its own character set.
  static TerminalSequences of(const TerminfoEntry& entry, bool unicode);
};

class SequencePainter {
 public:
  explicit SequencePainter(TerminalSequences sequences);

  // The bytes that take a terminal of `terminalRows` x `terminalColumns` from the last
  // picture painted to `next` (the whole of it after forget), the cursor left where
  // `next` has it, the attributes off and the normal character set in. The picture sits
  // at the terminal's top left.
  std::string update(const Screen& next, int terminalRows, int terminalColumns);
  // The bytes that clear a terminal too small for the picture and show the size notice
  // there; the next update paints everything.
  std::string notice(int terminalRows, int terminalColumns);
  // The terminal shows something else now (a resize, a return from a stop): the next
  // update clears it and paints everything.
  void forget() { shown_.reset(); }

 private:
  // Whether the blanks it leaves are the console's own blank cells.
  bool clear(std::string& out);
  void scrollRows(const Screen& next, int terminalRows, std::string& out);
  void paintRow(const Screen& next, int row, bool whole, int terminalRows, int terminalColumns, std::string& out);
  void paintCorner(const Screen& next, int row, std::string& out);
  void writeCell(const Cell& cell, std::string& out);
  std::string_view prepareCell(const Cell& cell, std::string& out);
  void moveTo(int row, int column, std::string& out);
  void attributesOff(std::string& out);
  void lineDrawing(bool on, std::string& out);
  void setAttribute(std::uint8_t attr, std::string& out);
  const std::string& attributeSequence(std::uint8_t attr);

  TerminalSequences sequences_;
  std::string insertBefore_;  // around the glyph that pushes the corner glyph into place;
  std::string insertAfter_;   // both empty: the corner cell is left alone
  std::optional<Screen> shown_;  // what the terminal shows; empty: unknown
  std::array<bool, kScreenRows + 1> incoming_{};  // rows a scroll brought in blank
  int cursorRow_ = 0;     // where the terminal's cursor is; 0: unknown
  int cursorColumn_ = 0;  // 81 after the last column (a wrap may be pending)
  int attribute_ = -1;    // the attribute set on the terminal; -1: off or unknown
  bool lineDrawing_ = false;  // the line-drawing set is switched in
  std::array<std::string, 256> attributeSequences_;  // made when first needed
  std::array<bool, 256> attributeMade_{};
};

}  // namespace vostra
