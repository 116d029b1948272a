#include "terminal/TerminalScreen.h"

#include "platform/Console.h"
#include "terminal/ReceivedByte.h"
#include "ui/Layout.h"

namespace vostra {
namespace {

constexpr char kTopLeft = '\xC9', kTopRight = '\xBB', kBottomLeft = '\xC8', kBottomRight = '\xBC';
constexpr char kDoubleBar = '\xCD', kDoubleSide = '\xBA', kSingleSide = '\xB3';
constexpr char kDownTee = '\xD1', kUpTee = '\xCF';

constexpr const char* kHelpAltOne = "<Alt><1> = Transmit <Esc> Character, (Decimal 27 or Hex 1B)";
constexpr const char* kHelpAltCL = "<Alt><C> = Clear Display     <Alt><L> = Log Data to File (LOG.DAT)";

std::string boxRow(char left, std::string_view middle, char right) {
  return left + std::string(middle) + right;
}

// A panel frame row: 57 double bars, the tee of the separator, 20 double bars.
std::string panelFrameRow(char left, char tee, char right) {
  return boxRow(left, repeated(57, kDoubleBar) + tee + repeated(20, kDoubleBar), right);
}

void drawEchoBox() {
  console().writeLine(boxRow(kTopLeft, repeated(78, kDoubleBar), kTopRight));
  console().writeLine(echoLineRow());
  console().writeLine(boxRow(kBottomLeft, repeated(78, kDoubleBar), kBottomRight));
}

void drawHeadings() {
  inverseColors();
  console().moveCursor(7, 23);
  console().write("ASCII HEX VALUE");
  console().moveCursor(7, 63);
  console().write("ACSII CHARACTER");
  normalColors();
}

}  // namespace

std::string echoLineRow() { return boxRow(kDoubleSide, repeated(78, ' '), kDoubleSide); }

std::string emptyBodyRow() {
  return boxRow(kDoubleSide, repeated(57, ' ') + kSingleSide + repeated(20, ' '), kDoubleSide);
}

void drawEmptyPanel() {
  for (int row = kPanelTop; row <= kPanelBottom; ++row) console().writeLine(emptyBodyRow());
}

void drawTerminalScreen() {
  console().moveCursor(2, 1);
  showCentered(kHelpAltOne, true);
  showCentered(kHelpAltCL, true);
  drawEchoBox();
  drawHeadings();
  console().moveCursor(8, 1);
  console().writeLine(panelFrameRow(kTopLeft, kDownTee, kTopRight));
  drawEmptyPanel();
  console().writeLine(panelFrameRow(kBottomLeft, kUpTee, kBottomRight));
}

}  // namespace vostra
