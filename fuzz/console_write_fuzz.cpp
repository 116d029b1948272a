// The console's cell model under random viewports, colours, cursor moves, clears and
// writes of texts with control characters. A small model of the writing rules (fit
// rule, glyphs, pending wrap, line end and scroll, tab, bell, CR, LF, VT, FF) predicts
// every cell and the cursor after each operation; texts with the cursor-moving codes 28
// to 31 are checked by invariants only and the model takes the console's state after
// them. After every operation: the cursor is inside 1..25 x 1..81 and in the viewport or
// on row 25, rows outside the viewport other than 25 never change, row 25 outside the
// viewport changes only when the cursor stood on it or the text held a form feed, and
// arguments out of range raise condition 5 and change nothing.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "support/FakeClock.h"
#include "FuzzCheck.h"
#include "platform/base/Clock.h"
#include "platform/screen/Console.h"
#include "platform/base/ErrorCondition.h"
#include "platform/screen/Terminal.h"

namespace {

using vostra::Cell;
using vostra::Console;
using vostra::kScreenColumns;
using vostra::kScreenRows;
namespace fz = vostra::fuzz;

constexpr int kMostOperations = 48;
constexpr int kLongestText = 200;

// Counts beeps; shows nothing and never waits.
class BeepCounter final : public vostra::Terminal {
 public:
  void present(const vostra::Screen&) override {}
  std::optional<vostra::KeyText> readKey() override { return std::nullopt; }
  void wait(const vostra::WaitRequest&) override {}
  void beep() override { ++beeps; }
  int beeps = 0;
};

bool movesCursor(std::uint8_t c) { return c >= 28 && c <= 31; }

// What the console should hold, by the writing rules.
struct Model {
  vostra::Screen grid;  // only its cells
  int row = 1, column = 1;                          // column 81: pending wrap
  int top = 1, bottom = 24;
  std::uint8_t attr = 0x07;
  int beeps = 0;

  bool inViewport(int r) const { return r >= top && r <= bottom; }
  // The row the next glyph goes to: during a pending wrap the one a line end leads to.
  int nextRow() const {
    if (column <= kScreenColumns) return row;
    if (row == kScreenRows && !inViewport(row)) return bottom;
    return row == bottom ? row : row + 1;
  }
  void blankRow(int r) {
    for (int c = 1; c <= kScreenColumns; ++c) grid.at(r, c) = {' ', attr};
  }
  void scroll() {
    for (int r = top; r < bottom; ++r)
      for (int c = 1; c <= kScreenColumns; ++c) grid.at(r, c) = grid.at(r + 1, c);
    blankRow(bottom);
  }
  void lineEnd() {
    column = 1;
    if (row == kScreenRows && !inViewport(row)) {
      row = bottom;
      scroll();
    } else if (row == bottom) {
      scroll();
    } else {
      ++row;
    }
  }
  void glyph(std::uint8_t ch) {
    if (column > kScreenColumns) lineEnd();
    grid.at(row, column) = {ch, attr};
    ++column;
  }
  void clearViewport() {
    for (int r = top; r <= bottom; ++r) blankRow(r);
    row = top;
    column = 1;
  }
  void character(std::uint8_t ch) {
    switch (ch) {
      case 7: ++beeps; break;
      case 9:
        do glyph(' ');
        while ((column - 1) % 8 != 0);
        break;
      case 10: case 13: lineEnd(); break;
      case 11: row = top; column = 1; break;
      case 12: clearViewport(); blankRow(kScreenRows); break;
      default: glyph(ch); break;
    }
  }
  void write(const std::string& text) {
    int left = column > kScreenColumns ? 0 : kScreenColumns - column + 1;
    if (!text.empty() && static_cast<int>(text.size()) > left && column != 1) lineEnd();
    for (char c : text) character(static_cast<std::uint8_t>(c));
  }
};

// The console's cursor as stored: row, and column with 81 for a pending wrap.
struct Cursor {
  int row, column;
};

Cursor cursorOf(Console& con) {
  con.present();
  const vostra::Screen& screen = con.screen();
  const bool pending = screen.cursorColumn == kScreenColumns && con.cursorColumn() == 1;
  return {screen.cursorRow, pending ? kScreenColumns + 1 : screen.cursorColumn};
}

void takeFrom(Model& model, Console& con) {
  model.grid.cells = con.screen().cells;
  Cursor cursor = cursorOf(con);
  model.row = cursor.row;
  model.column = cursor.column;
  model.top = con.viewportTop();
  model.bottom = con.viewportBottom();
  model.attr = con.attribute();
}

std::string where(int r, int c) { return "row " + std::to_string(r) + " column " + std::to_string(c); }

void checkCursor(Console& con) {
  const Cursor cursor = cursorOf(con);
  const int top = con.viewportTop(), bottom = con.viewportBottom();
  fz::check(cursor.row >= 1 && cursor.row <= kScreenRows && cursor.column >= 1 &&
                cursor.column <= kScreenColumns + 1,
            "the cursor stays on the screen", [&] { return where(cursor.row, cursor.column); });
  fz::check((cursor.row >= top && cursor.row <= bottom) || cursor.row == kScreenRows,
            "the cursor stays in the viewport or on row 25", [&] {
              return where(cursor.row, cursor.column) + ", viewport " + std::to_string(top) +
                     " to " + std::to_string(bottom);
            });
  const int shownRow = con.cursorRow(), shownColumn = con.cursorColumn();
  fz::check(((shownRow >= top && shownRow <= bottom) || shownRow == kScreenRows) &&
                shownColumn >= 1 && shownColumn <= kScreenColumns,
            "cursorRow and cursorColumn name a cell the next character can go to",
            [&] { return where(shownRow, shownColumn); });
}

// Whether rows `first` to `last` hold the same cells on both screens. One block
// comparison: a cell by cell loop would give the fuzzer thousands of comparisons to
// follow that say nothing about the console.
bool sameRows(const vostra::Screen& a, const vostra::Screen& b, int first, int last) {
  const std::size_t offset = static_cast<std::size_t>(first - 1) * kScreenColumns;
  const std::size_t count = static_cast<std::size_t>(last - first + 1) * kScreenColumns;
  return std::memcmp(a.cells.data() + offset, b.cells.data() + offset, count * sizeof(Cell)) == 0;
}

void checkSame(const Model& model, Console& con, const char* after) {
  if (!sameRows(model.grid, con.screen(), 1, kScreenRows)) {
    for (int r = 1; r <= kScreenRows; ++r) {
      for (int c = 1; c <= kScreenColumns; ++c) {
        const Cell got = con.screen().at(r, c), want = model.grid.at(r, c);
        fz::check(got == want, "every cell is as the rules say", [&] {
          return std::string(after) + ": " + where(r, c) + " holds " + std::to_string(got.ch) +
                 "/" + std::to_string(got.attr) + ", expected " + std::to_string(want.ch) + "/" +
                 std::to_string(want.attr);
        });
      }
    }
  }
  const Cursor cursor = cursorOf(con);
  fz::check(cursor.row == model.row && cursor.column == model.column,
            "the cursor is where the rules put it", [&] {
              return std::string(after) + ": " + where(cursor.row, cursor.column) + ", expected " +
                     where(model.row, model.column);
            });
  fz::check(con.viewportTop() == model.top && con.viewportBottom() == model.bottom &&
                con.attribute() == model.attr,
            "viewport and colours are as set", after);
  fz::check(con.cursorRow() == model.nextRow(), "cursorRow names the row the next character goes to",
            [&] { return std::string(after) + ": " + std::to_string(con.cursorRow()) + " at " +
                         where(model.row, model.column); });
}

// Rows the write may not touch: outside the viewport, and row 25 unless the cursor
// stood there or a form feed cleared it.
void checkUntouched(const Model& before, Console& con, const std::string& text) {
  const bool row25Free = before.row == kScreenRows || text.find('\f') != std::string::npos;
  for (int r = 1; r <= kScreenRows; ++r) {
    if (before.inViewport(r) || (r == kScreenRows && row25Free)) continue;
    if (sameRows(before.grid, con.screen(), r, r)) continue;
    for (int c = 1; c <= kScreenColumns; ++c)
      fz::check(before.grid.at(r, c) == con.screen().at(r, c),
                "no cell outside the viewport changes", [&] {
                  return where(r, c) + " after " + fz::printable(text) + " with viewport " +
                         std::to_string(before.top) + " to " + std::to_string(before.bottom);
                });
  }
}

// Runs `action`, which must raise condition 5 exactly when `valid` is false.
template <typename Action>
bool attempt(bool valid, Action&& action, const char* what) {
  try {
    action();
  } catch (const vostra::ErrorCondition& condition) {
    fz::check(!valid && condition.number() == 5, "only arguments out of range raise 5", [&] {
      return std::string(what) + " raised " + std::to_string(condition.number());
    });
    return false;
  }
  fz::check(valid, "arguments out of range raise condition 5", what);
  return true;
}

std::optional<int> maybe(FuzzedDataProvider& input, int lowest, int highest) {
  if (input.ConsumeIntegralInRange(0, 3) == 0) return std::nullopt;
  return input.ConsumeIntegralInRange(lowest, highest);
}

// A text of any bytes; the cursor-moving codes only when the input allows them.
std::string textFrom(FuzzedDataProvider& input, bool cursorCodes) {
  std::string text = input.ConsumeBytesAsString(input.ConsumeIntegralInRange(0, kLongestText));
  if (!cursorCodes)
    for (char& c : text)
      if (movesCursor(static_cast<std::uint8_t>(c))) c = static_cast<char>(c + 100);
  return text;
}

// A screen where every cell differs from its neighbours, so that any move shows.
void fillScreen(Console& con) {
  con.resetViewport();
  std::string cells;
  for (int r = 1; r <= kScreenRows; ++r)
    for (int c = 1; c <= kScreenColumns; ++c) cells += static_cast<char>('0' + (r * 7 + c) % 75);
  con.write(cells);
  con.setViewport(1, 24);
}

void writeText(Console& con, Model& model, const BeepCounter& terminal, const std::string& text,
               bool asLine) {
  const Model before = model;
  asLine ? con.writeLine(text) : con.write(text);
  checkCursor(con);
  checkUntouched(before, con, text);
  model.write(text);
  if (asLine) model.lineEnd();
  fz::check(terminal.beeps == model.beeps, "each BEL beeps once");
  if (std::any_of(text.begin(), text.end(),
                  [](char c) { return movesCursor(static_cast<std::uint8_t>(c)); })) {
    takeFrom(model, con);
    return;
  }
  checkSame(model, con, asLine ? "writeLine" : "write");
  if (asLine)
    fz::check(cursorOf(con).column == 1, "writeLine leaves the cursor in column 1, no wrap pending");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const bool cursorCodes = input.ConsumeBool();
  vostra::FakeClock clock;
  BeepCounter terminal;
  Console con(terminal, clock);
  fillScreen(con);
  Model model;
  takeFrom(model, con);

  for (int step = 0; step < kMostOperations && input.remaining_bytes() > 0; ++step) {
    switch (input.ConsumeIntegralInRange(0, 9)) {
      case 0: {
        const int top = input.ConsumeIntegralInRange(-1, 27);
        const int bottom = input.ConsumeIntegralInRange(-1, 27);
        const bool valid = top >= 1 && top <= bottom && bottom <= kScreenRows;
        if (attempt(valid, [&] { con.setViewport(top, bottom); }, "setViewport")) {
          model.top = top;
          model.bottom = bottom;
          model.row = top;
          model.column = 1;
        }
        checkSame(model, con, "setViewport");
        break;
      }
      case 1:
        con.clearViewport();
        model.clearViewport();
        checkSame(model, con, "clearViewport");
        break;
      case 2:
        con.clearScreen();
        model.clearViewport();
        model.blankRow(kScreenRows);
        checkSame(model, con, "clearScreen");
        break;
      case 3: {
        const std::optional<int> row = maybe(input, -1, 27);
        const std::optional<int> column = maybe(input, -1, 82);
        const int newRow = row.value_or(model.row);
        const int newColumn = column.value_or(std::min(model.column, kScreenColumns));
        const bool valid = (model.inViewport(newRow) || newRow == kScreenRows) && newColumn >= 1 &&
                           newColumn <= kScreenColumns;
        if (attempt(valid, [&] { con.moveCursor(row, column); }, "moveCursor")) {
          model.row = newRow;
          model.column = newColumn;
        }
        checkSame(model, con, "moveCursor");
        break;
      }
      case 4: {
        const int foreground = input.ConsumeIntegralInRange(-1, 33);
        const int background = input.ConsumeIntegralInRange(-1, 17);
        const bool valid = foreground >= 0 && foreground <= 31 && background >= 0 && background <= 15;
        if (attempt(valid, [&] { con.setColors(foreground, background); }, "setColors"))
          model.attr = static_cast<std::uint8_t>((foreground & 0x0F) | ((background & 0x07) << 4) |
                                                 (foreground >= 16 ? 0x80 : 0));
        checkSame(model, con, "setColors");
        break;
      }
      case 5: {
        const std::optional<int> start = maybe(input, -1, 33);
        const std::optional<int> stop = maybe(input, -1, 33);
        auto inRange = [](std::optional<int> line) { return !line || (*line >= 0 && *line <= 31); };
        const bool valid = inRange(start) && inRange(stop) && !(stop && !start);
        attempt(valid, [&] { con.setCursorVisible(input.ConsumeBool(), start, stop); },
                "setCursorVisible");
        checkSame(model, con, "setCursorVisible");
        break;
      }
      case 6:
        writeText(con, model, terminal, textFrom(input, cursorCodes), true);
        break;
      default:
        writeText(con, model, terminal, textFrom(input, cursorCodes), false);
        break;
    }
  }
  return 0;
}
