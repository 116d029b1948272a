// The painter that writes the terminal's own sequences, checked in the emulator: after
// every paint each of the 2,000 cells shows the model's glyph in its colours, bold and
// blink, whatever changed, scrolled or moved since the last paint.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "VtermGrid.h"
#include "platform/screen/RowShift.h"
#include "platform/screen/SequencePainter.h"

#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>

namespace vostra::e2e {
namespace {

constexpr int kTerminalColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The sequences of the emulated terminal's terminfo entry, loaded for the moment.
TerminalSequences xtermSequences(bool colours) {
  int error = 0;
  EXPECT_EQ(setupterm("xterm-256color", STDOUT_FILENO, &error), OK);
  TerminalSequences sequences = TerminalSequences::ofTerminal(colours);
  del_curterm(cur_term);
  return sequences;
}

// Every cell and the cursor as the model has them; the first difference, or empty.
std::string firstDifference(const VtermGrid& grid, const Screen& screen, bool colours) {
  for (int row = 1; row <= kScreenRows; ++row)
    for (int column = 1; column <= kScreenColumns; ++column) {
      const vostra::Cell& want = screen.at(row, column);
      const Cell got = grid.cell(row, column);
      const std::string glyph = want.ch == 0 ? " " : utf8FromCp437(std::string(1, static_cast<char>(want.ch)));
      const bool light = backgroundOf(want.attr) != 0;
      const bool same = got.text == glyph && got.bold == (foregroundOf(want.attr) >= 8) &&
                        got.blink == blinks(want.attr) &&
                        (colours ? got.fg == kTerminalColour[foregroundOf(want.attr) & 7] &&
                                       got.bg == kTerminalColour[backgroundOf(want.attr)] && !got.reverse
                                 : got.reverse == light);
      if (!same)
        return "row " + std::to_string(row) + " column " + std::to_string(column) + ": \"" + got.text + "\" fg " +
               std::to_string(got.fg) + " bg " + std::to_string(got.bg) + ", the model has code " +
               std::to_string(want.ch) + " attribute " + std::to_string(want.attr);
    }
  if (grid.cursorRow() != screen.cursorRow || grid.cursorColumn() != screen.cursorColumn)
    return "cursor at " + std::to_string(grid.cursorRow()) + "," + std::to_string(grid.cursorColumn());
  return {};
}

// One step of a picture's life: cells rewritten, a block of rows scrolled up with new
// rows coming in, or the cursor moved.
void change(Screen& screen, std::mt19937& random) {
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  auto randomCell = [&] {
    return vostra::Cell{static_cast<std::uint8_t>(pick(0, 255)), static_cast<std::uint8_t>(pick(0, 255))};
  };
  switch (pick(0, 2)) {
    case 0:
      for (int n = pick(1, 40); n > 0; --n) screen.at(pick(1, kScreenRows), pick(1, kScreenColumns)) = randomCell();
      break;
    case 1: {
      const int top = pick(1, kScreenRows - 2);
      const int bottom = pick(top + 2, kScreenRows);
      const RowShift shift{top, bottom, pick(1, bottom - top - 1)};
      shiftRowsUp(screen, shift);
      for (int row = bottom - shift.count + 1; row <= bottom; ++row)
        for (int column = 1; column <= kScreenColumns; ++column) screen.at(row, column) = randomCell();
      break;
    }
    default:
      screen.cursorRow = pick(1, kScreenRows);
      screen.cursorColumn = pick(1, kScreenColumns);
  }
}

TEST(SequencePainterTest, EveryPaintLeavesTheTerminalShowingThePictureCellForCell) {
  struct Variant {
    bool colours;
    bool padded;  // addresses in a form of their own (zero-padded numbers), through tiparm
  };
  for (const Variant& variant : {Variant{true, false}, Variant{false, false}, Variant{true, true}}) {
    const bool colours = variant.colours;
    TerminalSequences sequences = xtermSequences(colours);
    if (variant.padded) {
      sequences.cursorAddress = "\x1b[%i%p1%03d;%p2%03dH";
      sequences.scrollRegion = "\x1b[%i%p1%03d;%p2%03dr";
    }
    SequencePainter painter(sequences);
    VtermGrid grid(30, 100);  // larger than the picture: the scroll region must be reset to all of it
    std::mt19937 random(colours ? 7316 + variant.padded : 1984);
    Screen screen;
    for (int step = 0; step < 400; ++step) {
      change(screen, random);
      grid.feed(painter.update(screen, grid.rows(), grid.cols()));
      ASSERT_EQ(firstDifference(grid, screen, colours), "")
          << "step " << step << (colours ? "" : ", no colours") << (variant.padded ? ", padded addresses" : "");
      if (step == 200) {
        grid.feed("\x1b[2Jgarbage");  // something else drew on the terminal
        painter.forget();
      }
    }
    // Nothing beyond the picture was touched, and the scroll region is the whole
    // terminal again: a line feed on its last line moves every row up.
    EXPECT_EQ(grid.text(26), std::string(100, ' '));
    EXPECT_EQ(grid.text(1, 81, 100), std::string(20, ' '));
    const std::string lastPictureRow = grid.text(25);
    grid.feed("\x1b[30;1H\n");
    EXPECT_EQ(grid.text(24), lastPictureRow);
  }
}

// The terminal panel's usual paint: two rows of the block scrolled off and two came in.
// The terminal scrolls them itself; only the new rows' cells are sent.
TEST(SequencePainterTest, AScrolledBlockCostsOnlyTheRowsThatCameIn) {
  SequencePainter painter(xtermSequences(true));
  VtermGrid grid(25, 80);
  Screen screen;
  for (int row = 9; row <= 21; ++row)
    for (int column = 2; column <= 79; ++column) screen.at(row, column).ch = static_cast<std::uint8_t>('A' + row);
  grid.feed(painter.update(screen, 25, 80));
  shiftRowsUp(screen, {9, 21, 2});
  for (int column = 2; column <= 79; ++column) screen.at(20, column).ch = screen.at(21, column).ch = '*';
  const std::string bytes = painter.update(screen, 25, 80);
  grid.feed(bytes);
  EXPECT_EQ(firstDifference(grid, screen, true), "");
  // Two rows of 78 cells and the scroll; the block in full would be over 1,000 bytes.
  EXPECT_LT(bytes.size(), 300u) << "the whole block went out again";
}

// On a terminal that scrolls when its very last cell is written, that cell is left alone.
TEST(SequencePainterTest, TheLastCellOfATerminalThatScrollsThereIsNotWritten) {
  TerminalSequences sequences = xtermSequences(true);
  sequences.cornerScrolls = true;
  SequencePainter painter(sequences);
  Screen screen;
  screen.at(25, 80).ch = 'Z';
  screen.at(25, 79).ch = 'Y';
  const std::string bytes = painter.update(screen, 25, 80);
  EXPECT_NE(bytes.find('Y'), std::string::npos);
  EXPECT_EQ(bytes.find('Z'), std::string::npos);
  // On a larger terminal that cell is an ordinary one.
  SequencePainter wide(sequences);
  EXPECT_NE(wide.update(screen, 25, 81).find('Z'), std::string::npos);
}

}  // namespace
}  // namespace vostra::e2e
