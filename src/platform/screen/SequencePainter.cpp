#include "platform/screen/SequencePainter.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "platform/screen/RowShift.h"
#include "platform/screen/SizeNotice.h"
#include "platform/screen/TerminfoEntry.h"

namespace vostra {
namespace {

// A gap of unchanged cells this short is written again rather than jumped over: the
// cells cost about what a cursor address would.
constexpr int kLongestRewrittenGap = 4;

// What the console's cells hold before anything is written: a space, grey on black.
constexpr Cell kBlankCell{};

Screen blankScreen() {
  Screen screen;
  screen.cells.fill(kBlankCell);
  return screen;
}

// The ANSI form of a two-number sequence (cup and csr of nearly every terminal):
// ESC [ first+1 ; second+1, then its final letter.
constexpr std::string_view kAnsiPairPrefix = "\x1b[%i%p1%d;%p2%d";

std::string formatted(const std::string& format, int first, int second = 0) {
  // Formatted here rather than by tiparm, which costs several times the rest of a
  // paint's work for the few sequences a paint needs.
  if (format.size() == kAnsiPairPrefix.size() + 1 && format.starts_with(kAnsiPairPrefix))
    return "\x1b[" + std::to_string(first + 1) + ';' + std::to_string(second + 1) + format.back();
  return TerminfoEntry::formatted(format, first, second);
}

}  // namespace

TerminalSequences TerminalSequences::of(const TerminfoEntry& entry, bool unicode) {
  TerminalSequences s;
  s.cursorAddress = entry.string("cup");
  s.scrollRegion = entry.string("csr");
  s.scrollUp = entry.string("ind");
  s.clearAll = entry.string("clear");
  s.normal = entry.string("sgr0");
  s.bold = entry.string("bold");
  s.blink = entry.string("blink");
  s.reverse = entry.string("rev");
  if (entry.hasColours()) {
    s.foreground = entry.string("setaf");
    s.background = entry.string("setab");
  }
  s.insertOne = entry.string("ich1");
  s.insertSome = entry.string("ich");
  s.enterInsert = entry.string("smir");
  s.exitInsert = entry.string("rmir");
  s.cornerScrolls = entry.flag("am") && !entry.flag("xenl");
  s.erasesInBackground = entry.flag("bce");
  if (unicode) return s;
  // The line-drawing set only where the terminal can switch it in and out again.
  const bool switchable = !entry.string("smacs").empty() && !entry.string("rmacs").empty();
  s.enableLineDrawing = switchable ? entry.string("enacs") : std::string();
  s.enterLineDrawing = switchable ? entry.string("smacs") : std::string();
  s.exitLineDrawing = switchable ? entry.string("rmacs") : std::string();
  s.glyphs = TerminalGlyphs::narrow(switchable ? entry.string("acsc") : std::string());
  return s;
}

SequencePainter::SequencePainter(TerminalSequences sequences) : sequences_(std::move(sequences)) {
  if (!sequences_.cornerScrolls) return;
  // The ways terminfo offers of putting a glyph in front of another one.
  if (!sequences_.insertOne.empty()) {
    insertBefore_ = sequences_.insertOne;
  } else if (!sequences_.enterInsert.empty() && !sequences_.exitInsert.empty()) {
    insertBefore_ = sequences_.enterInsert;
    insertAfter_ = sequences_.exitInsert;
  } else if (!sequences_.insertSome.empty()) {
    insertBefore_ = formatted(sequences_.insertSome, 1);
  }
}

std::string SequencePainter::update(const Screen& next, int terminalRows, int terminalColumns) {
  std::string out;
  incoming_.fill(false);
  if (!shown_) {
    if (clear(out)) shown_ = blankScreen();
  } else if (!sequences_.scrollRegion.empty() && !sequences_.scrollUp.empty()) {
    scrollRows(next, terminalRows, out);
  }
  for (int row = 1; row <= kScreenRows; ++row)
    paintRow(next, row, !shown_ || incoming_[row], terminalRows, terminalColumns, out);
  moveTo(next.cursorRow, next.cursorColumn, out);
  attributesOff(out);
  lineDrawing(false, out);
  shown_ = next;
  return out;
}

std::string SequencePainter::notice(int terminalRows, int terminalColumns) {
  std::string out;
  clear(out);
  const std::vector<std::string> lines = sizeNoticeLines(terminalColumns, terminalRows);
  const int top = std::max(0, (terminalRows - static_cast<int>(lines.size())) / 2);
  for (int i = 0; i < static_cast<int>(lines.size()) && top + i < terminalRows; ++i) {
    const int left = std::max(0, (terminalColumns - static_cast<int>(lines[i].size())) / 2);
    out += formatted(sequences_.cursorAddress, top + i, left);
    out += lines[i];
  }
  cursorRow_ = 0;
  shown_.reset();
  return out;
}

// Attributes off, the normal character set in, every cell blank. Where the terminal
// erases in the current background, or shows no colours at all, the blanks are the
// console's own (a space, grey on black): a full paint then sends only the cells that
// differ from them, a quarter of the bytes of the first screen.
bool SequencePainter::clear(std::string& out) {
  out += sequences_.exitLineDrawing;
  out += sequences_.normal;
  out += sequences_.enableLineDrawing;
  attribute_ = -1;
  lineDrawing_ = false;
  cursorRow_ = 0;
  const bool blanksKnown = !sequences_.colours() || sequences_.erasesInBackground;
  if (blanksKnown) setAttribute(kBlankCell.attr, out);
  out += sequences_.clearAll;
  return blanksKnown;
}

// Rows that moved up on the console move up on the terminal: a scroll region around
// them, one line feed at its foot a row, the region back to the whole terminal. The
// rows that come in are blank and painted in full.
void SequencePainter::scrollRows(const Screen& next, int terminalRows, std::string& out) {
  const std::optional<RowShift> shift = rowsMovedUp(*shown_, next);
  if (!shift) return;
  attributesOff(out);
  out += formatted(sequences_.scrollRegion, shift->top - 1, shift->bottom - 1);
  out += formatted(sequences_.cursorAddress, shift->bottom - 1, 0);
  for (int i = 0; i < shift->count; ++i) out += sequences_.scrollUp;
  out += formatted(sequences_.scrollRegion, 0, terminalRows - 1);
  cursorRow_ = 0;  // setting the region moves the cursor on some terminals
  shiftRowsUp(*shown_, *shift);
  for (int row = shift->bottom - shift->count + 1; row <= shift->bottom; ++row) incoming_[row] = true;
}

void SequencePainter::paintRow(const Screen& next, int row, bool whole, int terminalRows, int terminalColumns,
                               std::string& out) {
  for (int column = 1; column <= kScreenColumns; ++column) {
    const Cell& cell = next.at(row, column);
    if (!whole && shown_->at(row, column) == cell) continue;
    // A glyph written in the very corner would scroll the whole terminal up a line.
    if (sequences_.cornerScrolls && row == terminalRows && column == terminalColumns) {
      paintCorner(next, row, out);
      continue;
    }
    // Through a short run of unchanged cells the cursor goes by writing them again.
    if (cursorRow_ == row && column > cursorColumn_ && column - cursorColumn_ <= kLongestRewrittenGap) {
      for (int gap = cursorColumn_; gap < column; ++gap) writeCell(next.at(row, gap), out);
      cursorColumn_ = column;
    }
    moveTo(row, column, out);
    writeCell(cell, out);
    cursorColumn_ = column + 1;
  }
}

// The corner's glyph is written one cell to the left, and the glyph of that cell is
// inserted in front of it, which pushes the first one into the corner without the
// cursor ever standing there. Without a way to insert the corner is left as it is.
void SequencePainter::paintCorner(const Screen& next, int row, std::string& out) {
  if (insertBefore_.empty()) return;
  constexpr int kLeft = kScreenColumns - 1;
  moveTo(row, kLeft, out);
  writeCell(next.at(row, kScreenColumns), out);
  cursorColumn_ = 0;  // the cursor must go back to the same cell
  moveTo(row, kLeft, out);
  const std::string_view glyph = prepareCell(next.at(row, kLeft), out);
  out += insertBefore_;
  out += glyph;
  out += insertAfter_;
  cursorColumn_ = kScreenColumns;
}

void SequencePainter::writeCell(const Cell& cell, std::string& out) { out += prepareCell(cell, out); }

// Sets the cell's attribute and character set; the glyph to write next.
std::string_view SequencePainter::prepareCell(const Cell& cell, std::string& out) {
  const Glyph& glyph = sequences_.glyphs[cell.ch];
  setAttribute(cell.attr, out);
  lineDrawing(glyph.lineDrawing, out);
  return glyph.text();
}

void SequencePainter::moveTo(int row, int column, std::string& out) {
  if (cursorRow_ == row && cursorColumn_ == column) return;
  out += formatted(sequences_.cursorAddress, row - 1, column - 1);
  cursorRow_ = row;
  cursorColumn_ = column;
}

// Attributes off also leave the line-drawing set: on some terminals sgr0 does, on
// others it does not, so it is left first and is surely out afterwards.
void SequencePainter::attributesOff(std::string& out) {
  if (attribute_ < 0) return;
  lineDrawing(false, out);
  out += sequences_.normal;
  attribute_ = -1;
}

void SequencePainter::lineDrawing(bool on, std::string& out) {
  if (lineDrawing_ == on) return;
  out += on ? sequences_.enterLineDrawing : sequences_.exitLineDrawing;
  lineDrawing_ = on;
}

void SequencePainter::setAttribute(std::uint8_t attr, std::string& out) {
  if (attribute_ == attr) return;
  lineDrawing(false, out);  // the sequence begins with attributes off
  out += attributeSequence(attr);
  attribute_ = attr;
}

// Attributes off, then what the cell asks for: bright foregrounds bold, the blink bit
// blinking, the colours; without colours a light background is inverse video.
const std::string& SequencePainter::attributeSequence(std::uint8_t attr) {
  std::string& sequence = attributeSequences_[attr];
  if (std::exchange(attributeMade_[attr], true)) return sequence;
  sequence = sequences_.normal;
  if (foregroundOf(attr) >= 8) sequence += sequences_.bold;
  if (blinks(attr)) sequence += sequences_.blink;
  if (sequences_.colours()) {
    sequence += formatted(sequences_.foreground, terminalColour(foregroundOf(attr)));
    sequence += formatted(sequences_.background, terminalColour(backgroundOf(attr)));
  } else if (backgroundOf(attr) != 0) {
    sequence += sequences_.reverse;
  }
  return sequence;
}

}  // namespace vostra
