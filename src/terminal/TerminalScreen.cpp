/*
 * Draws the terminal picture from top to bottom, mostly letting the end of one written line carry
 * the cursor to the next row. The headings and the panel's top edge are placed by explicit moves
 * instead. The echo line and the empty body row are built as plain strings, so that clearing and
 * scrolling can redraw them alone.
 */
#include "terminal/TerminalScreen.h"

#include "platform/screen/Console.h"
#include "terminal/ReceivedByte.h"
#include "ui/BoxDrawing.h"
#include "ui/Layout.h"

namespace vostra {
namespace {


constexpr const char* kHelpAltOne = "<Alt><1> = Transmit <Esc> Character, (Decimal 27 or Hex 1B)";
constexpr const char* kHelpAltCL = "<Alt><C> = Clear Display     <Alt><L> = Log Data to File (LOG.DAT)";

// A panel frame row: 57 double bars, the tee of the separator, 20 double bars.
std::string panelFrameRow(char left, char tee, char right) {
  // 57 + 1 + 20 columns and the two sides make 80, as in the body rows, so the tee meets the
  // separator in column 59.
  return boxRow(left, repeated(57, kDoubleHorizontal) + tee + repeated(20, kDoubleHorizontal), right);
}

void drawEchoBox(Console& console) {
  console.writeLine(boxTop(78));
  console.writeLine(echoLineRow());
  console.writeLine(boxBottom(78));
}

void drawHeadings(Console& console) {
  inverseColors(console);
  console.moveCursor(7, 23);
  console.write("ASCII HEX VALUE");
  console.moveCursor(7, 63);
  console.write("ACSII CHARACTER");
  normalColors(console);
}

}  // namespace

std::string echoLineRow() { return boxRow(kDoubleVertical, repeated(78, ' '), kDoubleVertical); }

std::string emptyBodyRow() {
  return boxRow(kDoubleVertical, repeated(57, ' ') + kSingleVertical + repeated(20, ' '), kDoubleVertical);
}

void drawEmptyPanel(Console& console) {
  for (int row = kPanelTop; row <= kPanelBottom; ++row) console.writeLine(emptyBodyRow());
}

void drawTerminalScreen(Console& console) {
  console.moveCursor(2, 1);
  showCentered(console, kHelpAltOne, true);
  showCentered(console, kHelpAltCL, true);
  drawEchoBox(console);
  drawHeadings(console);
  // The headings leave the cursor within row 7, so the top edge needs its own move.
  console.moveCursor(8, 1);
  console.writeLine(panelFrameRow(kTopLeft, kDownTee, kTopRight));
  drawEmptyPanel(console);
  console.writeLine(panelFrameRow(kBottomLeft, kUpTee, kBottomRight));
}

}  // namespace vostra
