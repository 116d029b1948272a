// The painter that writes the terminal's own sequences, checked in the emulator under
// the terminfo entries of real terminals: after every paint each of the 2,000 cells
// shows the model's glyph (Unicode in a UTF-8 locale; the line-drawing set or ASCII
// elsewhere) in its colours, bold and blink, and the cursor stands where the model has
// it, whatever changed, scrolled or moved since the last paint.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "VtermGrid.h"
#include "platform/screen/Cp437.h"
#include "platform/screen/RowShift.h"
#include "platform/screen/SequencePainter.h"
#include "platform/screen/TerminfoEntry.h"

namespace vostra::e2e {
namespace {

constexpr int kTerminalColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The DEC special graphics set as the emulator shows it, for the characters 0x60 to
// 0x7E (less and greater or equal in their slanted forms); the rest of ASCII stays
// itself in that set.
constexpr char32_t kDecGraphics[] = {U'◆', U'▒', U'␉', U'␌', U'␍', U'␊', U'°', U'±', U'␤', U'␋', U'┘',
                                     U'┐', U'┌', U'└', U'┼', U'⎺', U'⎻', U'─', U'⎼', U'⎽', U'├', U'┤',
                                     U'┴', U'┬', U'│', U'⩽', U'⩾', U'π', U'≠', U'£', U'·'};

std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// What a terminal of `entry` shows for `code`: in a UTF-8 locale the page's own glyph;
// elsewhere the DEC graphic of the terminal's character for the code's line letter, or
// the ASCII stand-in.
std::string expectedGlyph(std::uint8_t code, bool unicode, const TerminfoEntry& entry) {
  if (unicode || (code >= 32 && code < 127)) return code == 0 ? " " : utf8FromCp437(std::string(1, char(code)));
  const std::string& acsc = entry.string("acsc");
  if (auto letter = cp437::lineDrawingLetter(code); letter && !entry.string("smacs").empty())
    for (std::size_t i = 0; i + 1 < acsc.size(); i += 2)
      if (acsc[i] == *letter) {
        const char shown = acsc[i + 1];
        return shown >= 0x60 && shown <= 0x7E ? utf8(kDecGraphics[shown - 0x60]) : std::string(1, shown);
      }
  return std::string(1, cp437::asciiFallback(code));
}

struct Expectation {
  const TerminfoEntry* entry;
  bool unicode;
  bool colours;
  bool bold;   // the entry can show each of these
  bool blink;
};

// Every cell and the cursor as the model has them; the first difference, or empty.
// `skipCorner`: the last cell of the picture is not compared.
std::string firstDifference(const VtermGrid& grid, const Screen& screen, const Expectation& e,
                            bool skipCorner = false) {
  for (int row = 1; row <= kScreenRows; ++row)
    for (int column = 1; column <= kScreenColumns; ++column) {
      if (skipCorner && row == kScreenRows && column == kScreenColumns) continue;
      const vostra::Cell& want = screen.at(row, column);
      const Cell got = grid.cell(row, column);
      const std::string glyph = expectedGlyph(want.ch, e.unicode, *e.entry);
      const bool light = backgroundOf(want.attr) != 0;
      const bool same = got.text == glyph && got.bold == (e.bold && foregroundOf(want.attr) >= 8) &&
                        got.blink == (e.blink && blinks(want.attr)) &&
                        (e.colours ? got.fg == kTerminalColour[foregroundOf(want.attr) & 7] &&
                                         got.bg == kTerminalColour[backgroundOf(want.attr)] && !got.reverse
                                   : got.reverse == light);
      if (!same)
        return "row " + std::to_string(row) + " column " + std::to_string(column) + ": \"" + got.text + "\" fg " +
               std::to_string(got.fg) + " bg " + std::to_string(got.bg) + (got.bold ? " bold" : "") +
               (got.blink ? " blink" : "") + (got.reverse ? " reverse" : "") + ", the model has code " +
               std::to_string(want.ch) + " attribute " + std::to_string(want.attr) + " (\"" + glyph + "\")";
    }
  if (grid.cursorRow() != screen.cursorRow || grid.cursorColumn() != screen.cursorColumn)
    return "cursor at " + std::to_string(grid.cursorRow()) + "," + std::to_string(grid.cursorColumn());
  return {};
}

// Feeds `bytes` one at a time and tells whether any of them changed the terminal's last
// cell while the cursor stood there: on a terminal with automatic margins and no
// deferred wrap that write would scroll everything up a line (the emulator defers).
bool writesTheCorner(VtermGrid& grid, std::string_view bytes) {
  bool written = false;
  const int rows = grid.rows(), cols = grid.cols();
  for (char byte : bytes) {
    const bool atCorner = grid.cursorRow() == rows && grid.cursorColumn() == cols;
    const Cell before = grid.cell(rows, cols);
    grid.feed(std::string_view(&byte, 1));
    const Cell after = grid.cell(rows, cols);
    if (atCorner && (before.text != after.text || before.fg != after.fg || before.bg != after.bg)) written = true;
  }
  return written;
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
  // Now and then a change in the last two cells alone, which a terminal that scrolls at
  // its corner must paint without writing there.
  if (pick(0, 9) == 0) screen.at(kScreenRows, pick(kScreenColumns - 1, kScreenColumns)) = randomCell();
}

// A terminal type in a locale, the emulator's size, and how the terminal differs from
// its entry.
struct PaintCase {
  const char* name;
  const char* type;
  bool unicode;  // a UTF-8 locale
  int rows = kScreenRows;
  int cols = kScreenColumns;
  void (*adjust)(TerminfoEntry&) = nullptr;
};

void withoutScrollRegion(TerminfoEntry& entry) { entry.set("csr", ""); }
void withoutIndex(TerminfoEntry& entry) { entry.set("ind", ""); }
void withPaddedAddresses(TerminfoEntry& entry) {  // a form of its own, through tiparm
  entry.set("cup", "\x1b[%i%p1%03d;%p2%03dH");
  entry.set("csr", "\x1b[%i%p1%03d;%p2%03dr");
}

const PaintCase kPaintCases[] = {
    {"Xterm256", "xterm-256color", true},
    {"Xterm256Larger", "xterm-256color", true, 30, 100},
    {"Xterm256PaddedAddressesLarger", "xterm-256color", true, 30, 100, withPaddedAddresses},
    {"Xterm256NoScrollRegion", "xterm-256color", true, 25, 80, withoutScrollRegion},
    {"Screen256NoIndex", "screen-256color", true, 25, 80, withoutIndex},
    {"Screen256", "screen-256color", true},
    {"Tmux256", "tmux-256color", true},
    {"Linux", "linux", true},
    {"Vt100", "vt100", true},
    {"XtermMono", "xterm-mono", true},
    // No xenl, no csr: the corner goes in by insertion, moved rows are painted again.
    {"AnsiCorner", "ansi", true},
    {"Xterm256Narrow", "xterm-256color", false},
    {"Xterm256NarrowLarger", "xterm-256color", false, 30, 100},
    {"Screen256Narrow", "screen-256color", false},
    {"Tmux256Narrow", "tmux-256color", false},
    {"LinuxNarrow", "linux", false},
    {"Vt100Narrow", "vt100", false},
    {"XtermMonoNarrow", "xterm-mono", false},
    {"Vt100NarrowNoScrollRegion", "vt100", false, 25, 80, withoutScrollRegion},
};

void PrintTo(const PaintCase& c, std::ostream* out) { *out << c.name; }

class PaintE2E : public testing::TestWithParam<PaintCase> {};

TEST_P(PaintE2E, EveryPaintLeavesTheTerminalShowingThePictureCellForCell) {
  const PaintCase& c = GetParam();
  TerminfoEntry entry = TerminfoEntry::load(c.type);
  if (c.adjust) c.adjust(entry);
  const Expectation expect{&entry, c.unicode, entry.hasColours(), !entry.string("bold").empty(),
                           !entry.string("blink").empty()};
  const TerminalSequences sequences = TerminalSequences::of(entry, c.unicode);
  const bool cornerMatters = sequences.cornerScrolls && c.rows == kScreenRows && c.cols == kScreenColumns;
  SequencePainter painter(sequences);
  VtermGrid grid(c.rows, c.cols);
  grid.feed(entry.string("smcup"));
  std::mt19937 random(7316);
  Screen screen;
  for (int step = 0; step < 400; ++step) {
    change(screen, random);
    const std::string bytes = painter.update(screen, grid.rows(), grid.cols());
    if (cornerMatters)
      ASSERT_FALSE(writesTheCorner(grid, bytes)) << "step " << step;
    else
      grid.feed(bytes);
    ASSERT_EQ(firstDifference(grid, screen, expect), "") << "step " << step;
    if (step == 200) {
      grid.feed("\x1b[2Jgarbage");  // something else drew on the terminal
      painter.forget();
    }
  }
  if (c.rows == kScreenRows && c.cols == kScreenColumns) return;
  // Nothing beyond the picture was touched, and the scroll region is the whole
  // terminal again: a line feed on its last line moves every row up.
  EXPECT_EQ(grid.text(kScreenRows + 1), std::string(static_cast<std::size_t>(c.cols), ' '));
  EXPECT_EQ(grid.text(1, kScreenColumns + 1, c.cols), std::string(static_cast<std::size_t>(c.cols - 80), ' '));
  const std::string lastPictureRow = grid.text(kScreenRows);
  grid.feed(TerminfoEntry::formatted(entry.string("cup"), c.rows - 1, 0) + "\n");
  EXPECT_EQ(grid.text(kScreenRows - 1), lastPictureRow);
}

INSTANTIATE_TEST_SUITE_P(Entries, PaintE2E, testing::ValuesIn(kPaintCases),
                         [](const testing::TestParamInfo<PaintCase>& info) { return std::string(info.param.name); });

TerminalSequences xtermSequences() {
  return TerminalSequences::of(TerminfoEntry::load("xterm-256color"), true);
}

// The terminal panel's usual paint: two rows of the block scrolled off and two came in.
// The terminal scrolls them itself; only the new rows' cells are sent.
TEST(SequencePainterTest, AScrolledBlockCostsOnlyTheRowsThatCameIn) {
  const TerminfoEntry entry = TerminfoEntry::load("xterm-256color");
  SequencePainter painter(TerminalSequences::of(entry, true));
  VtermGrid grid(25, 80);
  Screen screen;
  for (int row = 9; row <= 21; ++row)
    for (int column = 2; column <= 79; ++column) screen.at(row, column).ch = static_cast<std::uint8_t>('A' + row);
  grid.feed(painter.update(screen, 25, 80));
  shiftRowsUp(screen, {9, 21, 2});
  for (int column = 2; column <= 79; ++column) screen.at(20, column).ch = screen.at(21, column).ch = '*';
  const std::string bytes = painter.update(screen, 25, 80);
  grid.feed(bytes);
  EXPECT_EQ(firstDifference(grid, screen, {&entry, true, true, true, true}), "");
  // Two rows of 78 cells and the scroll; the block in full would be over 1,000 bytes.
  EXPECT_LT(bytes.size(), 300u) << "the whole block went out again";
}

// A full paint clears first. Where the clear fills with the current background, or the
// terminal has no colours, the blanks it leaves are the console's own and only the other
// cells are sent; elsewhere a cleared cell has the terminal's own colours and every cell
// is painted.
TEST(SequencePainterTest, AFullPaintSendsOnlyWhatTheClearDidNotAlreadyShow) {
  struct Case {
    const char* type;
    bool erasesInBackground;
    bool allCellsSent;
  };
  constexpr Case cases[] = {{"xterm-256color", true, false}, {"xterm-256color", false, true}, {"xterm-mono", false, false}};
  for (const Case& c : cases) {
    const TerminfoEntry entry = TerminfoEntry::load(c.type);
    TerminalSequences sequences = TerminalSequences::of(entry, true);
    sequences.erasesInBackground = c.erasesInBackground;
    SequencePainter painter(sequences);
    Screen screen;
    for (int column = 1; column <= 80; ++column) screen.at(1, column) = {'T', 0x70};
    VtermGrid grid(25, 80);
    grid.feed("\x1b[31;43mgarbage in the terminal's own colours");
    const std::string bytes = painter.update(screen, 25, 80);
    grid.feed(bytes);
    EXPECT_EQ(firstDifference(grid, screen, {&entry, true, entry.hasColours(), true, true}), "") << c.type;
    const std::size_t blanksSent = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), ' '));
    if (c.allCellsSent)
      EXPECT_GE(blanksSent, 24u * 80u) << c.type << ": the blank rows were not painted";
    else
      EXPECT_LT(blanksSent, 80u) << c.type << ": blanks the clear had made went out again";
  }
}

// A terminal that scrolls when its very last cell is written and has no way to insert
// a glyph: that cell is left alone, and the rest is painted.
TEST(SequencePainterTest, WithoutInsertionTheCornerOfATerminalThatScrollsThereIsLeftAlone) {
  const TerminfoEntry entry = TerminfoEntry::load("xterm-256color");
  TerminalSequences sequences = xtermSequences();
  sequences.cornerScrolls = true;
  sequences.insertOne = sequences.insertSome = sequences.enterInsert = sequences.exitInsert = "";
  SequencePainter painter(sequences);
  VtermGrid grid(25, 80);
  Screen screen;
  screen.at(25, 80).ch = 'Z';
  screen.at(25, 79).ch = 'Y';
  EXPECT_FALSE(writesTheCorner(grid, painter.update(screen, 25, 80)));
  EXPECT_EQ(grid.text(25, 79, 80), "Y ");
  EXPECT_EQ(firstDifference(grid, screen, {&entry, true, true, true, true}, true), "");
  // On a larger terminal that cell is an ordinary one.
  SequencePainter wide(sequences);
  EXPECT_NE(wide.update(screen, 25, 81).find('Z'), std::string::npos);
}

// The notice on a small terminal: centred, wrapped at spaces when narrow, nothing of an
// earlier picture left beside it.
TEST(SequencePainterTest, TheSizeNoticeReplacesThePicture) {
  struct Line {
    int row, column;
    std::string text;
  };
  struct Case {
    int rows, cols;
    std::vector<Line> lines;
  };
  const Case cases[] = {
      {20, 76, {{10, 3, "This program needs a terminal of at least 80 x 25; this one is 76 x 20."}}},
      {24, 40, {{11, 3, "This program needs a terminal of at"}, {12, 14, "least 80 x 25;"}, {13, 11, "this one is 40 x 24."}}},
  };
  for (const Case& c : cases) {
    SequencePainter painter(xtermSequences());
    VtermGrid grid(c.rows, c.cols);
    // What the terminal showed before: an inverse title bar, the cursor at its end.
    grid.feed("\x1b[H\x1b[7m" + std::string(static_cast<std::size_t>(c.cols - 1), '#'));
    grid.feed(painter.notice(c.rows, c.cols));
    for (int row = 1; row <= c.rows; ++row) {
      std::string want(static_cast<std::size_t>(c.cols), ' ');
      for (const Line& line : c.lines)
        if (line.row == row) want.replace(static_cast<std::size_t>(line.column - 1), line.text.size(), line.text);
      EXPECT_EQ(grid.text(row), want) << c.cols << " x " << c.rows << " row " << row;
      EXPECT_TRUE(isNormal(grid.cell(row, 1))) << c.cols << " x " << c.rows << " row " << row;
    }
  }
}

}  // namespace
}  // namespace vostra::e2e
