#include "platform/screen/SequencePainter.h"

#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>

#include <string_view>
#include <utility>

#include "platform/screen/Cp437.h"
#include "platform/screen/CursesSession.h"
#include "platform/screen/RowShift.h"

namespace vostra {
namespace {

// A gap of unchanged cells this short is written again rather than jumped over: the
// cells cost about what a cursor address would.
constexpr int kLongestRewrittenGap = 4;

// The ANSI form of a two-number sequence (cup and csr of nearly every terminal):
// ESC [ first+1 ; second+1, then its final letter.
constexpr std::string_view kAnsiPairPrefix = "\x1b[%i%p1%d;%p2%d";

std::string formatted(const std::string& format, int first, int second = 0) {
  // Formatted here rather than by tiparm, which costs several times the rest of a
  // paint's work for the few sequences a paint needs.
  if (format.size() == kAnsiPairPrefix.size() + 1 && format.starts_with(kAnsiPairPrefix))
    return "\x1b[" + std::to_string(first + 1) + ';' + std::to_string(second + 1) + format.back();
  const char* text = tiparm(format.c_str(), first, second);
  return text ? std::string(text) : std::string();
}

void appendUtf8(char32_t character, std::string& out) {
  if (character < 0x80) {
    out += static_cast<char>(character);
  } else if (character < 0x800) {
    out += static_cast<char>(0xC0 | (character >> 6));
    out += static_cast<char>(0x80 | (character & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (character >> 12));
    out += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (character & 0x3F));
  }
}

bool flag(const char* name) { return tigetflag(name) > 0; }

}  // namespace

TerminalSequences TerminalSequences::ofTerminal(bool colours) {
  TerminalSequences s;
  s.cursorAddress = CursesSession::capability("cup");
  s.scrollRegion = CursesSession::capability("csr");
  s.scrollUp = CursesSession::capability("ind");
  s.clearAll = CursesSession::capability("clear");
  s.normal = CursesSession::capability("sgr0");
  s.bold = CursesSession::capability("bold");
  s.blink = CursesSession::capability("blink");
  s.reverse = CursesSession::capability("rev");
  if (colours) {
    s.foreground = CursesSession::capability("setaf");
    s.background = CursesSession::capability("setab");
  }
  s.cornerScrolls = flag("am") && !flag("xenl");
  return s;
}

SequencePainter::SequencePainter(TerminalSequences sequences) : sequences_(std::move(sequences)) {}

bool SequencePainter::canPaint(const TerminalSequences& s) {
  return !s.cursorAddress.empty() && !s.normal.empty() && !s.clearAll.empty();
}

std::string SequencePainter::update(const Screen& next, int terminalRows, int terminalColumns) {
  std::string out;
  incoming_.fill(false);
  if (!shown_) {
    out += sequences_.normal;
    out += sequences_.clearAll;
    attribute_ = -1;
    cursorRow_ = 0;
  } else if (!sequences_.scrollRegion.empty() && !sequences_.scrollUp.empty()) {
    scrollRows(next, terminalRows, out);
  }
  for (int row = 1; row <= kScreenRows; ++row)
    paintRow(next, row, !shown_ || incoming_[row], terminalRows, terminalColumns, out);
  moveTo(next.cursorRow, next.cursorColumn, out);
  attributesOff(out);
  shown_ = next;
  return out;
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
    // A glyph in the very corner would scroll the whole terminal up a line.
    if (sequences_.cornerScrolls && row == terminalRows && column == terminalColumns) continue;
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

void SequencePainter::writeCell(const Cell& cell, std::string& out) {
  setAttribute(cell.attr, out);
  appendUtf8(cp437::toUnicode(cell.ch), out);
}

void SequencePainter::moveTo(int row, int column, std::string& out) {
  if (cursorRow_ == row && cursorColumn_ == column) return;
  out += formatted(sequences_.cursorAddress, row - 1, column - 1);
  cursorRow_ = row;
  cursorColumn_ = column;
}

void SequencePainter::attributesOff(std::string& out) {
  if (attribute_ >= 0) out += sequences_.normal;
  attribute_ = -1;
}

void SequencePainter::setAttribute(std::uint8_t attr, std::string& out) {
  if (attribute_ == attr) return;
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
  if (!sequences_.foreground.empty() && !sequences_.background.empty()) {
    sequence += formatted(sequences_.foreground, terminalColour(foregroundOf(attr)));
    sequence += formatted(sequences_.background, terminalColour(backgroundOf(attr)));
  } else if (backgroundOf(attr) != 0) {
    sequence += sequences_.reverse;
  }
  return sequence;
}

}  // namespace vostra
