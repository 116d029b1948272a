#include "app/SetupMode.h"

#include <array>
#include <initializer_list>
#include <string>

#include "app/ProgramState.h"
#include "platform/Console.h"
#include "ui/Layout.h"
#include "ui/LightBarMenu.h"

namespace vostra {
namespace {

// A setup item: its sub-menu and what choosing item k (1-based) sets.
struct SetupItem {
  Menu ProgramState::*menu;
  int itemCount;
  void (*apply)(Settings& settings, int k);
};

std::string choose(std::initializer_list<const char*> values, int k) {
  return *(values.begin() + (k - 1));
}

void applyPort(Settings& s, int k) { s.portText = choose({"COM1:", "COM2:"}, k); }
void applyBaud(Settings& s, int k) {
  s.baudText = choose({"300", "1200", "2400", "4800", "9600", "19200"}, k);
}
void applyParity(Settings& s, int k) { s.parityText = choose({"E", "O", "N"}, k); }
void applyDataBits(Settings& s, int k) { s.dataBitsText = choose({"7", "8"}, k); }
void applyStopBits(Settings& s, int k) { s.stopBitsText = choose({"1", "2"}, k); }
void applySampleLabel(Settings& s, int k) {
  s.sampleLabelChoice = k;
  s.printDownloadText = choose({"                 ", ", Print Download "}, k);
}
void applyOrientation(Settings& s, int k) {
  s.pcxTypeLetter = choose({"P", "p"}, k);
  s.imgTypeLetter = choose({"I", "i"}, k);
  s.graphicsText = choose({", Normal Graphics", ", Invert Graphics"}, k);
}
void applyNaming(Settings& s, int k) {
  s.namingMode = k;
  s.namingText =
      choose({", Save with DOS Filename", ", Save with Name in File", ", Save as MEMID for 6140"}, k);
}

constexpr std::array<SetupItem, 8> kSetupItems{{
    {&ProgramState::portMenu, 2, applyPort},
    {&ProgramState::baudMenu, 6, applyBaud},
    {&ProgramState::parityMenu, 3, applyParity},
    {&ProgramState::dataBitsMenu, 2, applyDataBits},
    {&ProgramState::stopBitsMenu, 2, applyStopBits},
    {&ProgramState::sampleLabelMenu, 2, applySampleLabel},
    {&ProgramState::orientationMenu, 2, applyOrientation},
    {&ProgramState::namingMenu, 3, applyNaming},
}};

void runSubMenu(const SetupItem& item) {
  ProgramState& s = state();
  Menu& menu = s.*item.menu;
  runRememberedMenu(menu, item.itemCount, 13, 41);
  if (menu.selection != 0) item.apply(s.settings, menu.selection);
}

}  // namespace

void runSetupMode() {
  ProgramState& s = state();
  Console& con = console();
  for (;;) {
    con.setViewport(13, 24);
    con.clearViewport();
    con.setViewport(7, 24);
    runRememberedMenu(s.setupMenu, 8, 7, 25);
    con.setViewport(13, 25);
    if (s.setupMenu.selection == 0) {
      flushKeyboard();
      con.setViewport(7, 24);
      con.clearViewport();
      return;
    }
    runSubMenu(kSetupItems[static_cast<std::size_t>(s.setupMenu.selection - 1)]);
    con.clearViewport();
    s.portSpec = composePortSpec(s.settings);
    drawStatusLine();
  }
}

void drawStatusLine() {
  ProgramState& s = state();
  Console& con = console();
  con.setViewport(24, 25);
  con.clearViewport();
  inverseColors();
  s.statusLine = statusLineText(s);
  con.moveCursor(25, 2);
  con.write(s.statusLine);
  normalColors();
}

}  // namespace vostra
