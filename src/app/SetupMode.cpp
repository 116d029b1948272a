/*
 * Lets the user change the settings through a table of eight sub-menus. run() shows the setup menu
 * and passes the choice to runSubMenu, which shows that sub-menu and has its table row write the
 * value into the Settings shared with the caller. The status line is then redrawn from them. Menu
 * selections live in the SetupMode object, so they last from one visit to the next.
 */
#include "app/SetupMode.h"

#include <array>
#include <initializer_list>
#include <string>

#include "platform/screen/Console.h"
#include "ui/Layout.h"
#include "ui/LightBarMenu.h"

namespace vostra {
namespace {

// A setup item: its sub-menu, opened first on `selection`, and what choosing item k
// (1-based) sets.
struct SetupItem {
  MenuDef def;
  int selection;
  // Must equal the number of values that apply passes to choose, since k can run up to it.
  int itemCount;
  void (*apply)(Settings& settings, int k);
};

// k must lie between 1 and the number of values; it is not checked here. With {"7", "8"}, k = 2
// reads the element at offset 1, "8".
std::string choose(std::initializer_list<const char*> values, int k) {
  return *(values.begin() + (k - 1));
}

void applyPort(Settings& s, int k) { s.portText = choose({"COM1:", "COM2:"}, k); }
// The values stand in the order of the sub-menu's captions, as in the other apply functions;
// moving one without the other sets the wrong speed.
void applyBaud(Settings& s, int k) {
  s.baudText = choose({"300", "1200", "2400", "4800", "9600", "19200"}, k);
}
void applyParity(Settings& s, int k) { s.parityText = choose({"E", "O", "N"}, k); }
void applyDataBits(Settings& s, int k) { s.dataBitsText = choose({"7", "8"}, k); }
void applyStopBits(Settings& s, int k) { s.stopBitsText = choose({"1", "2"}, k); }
void applySampleLabel(Settings& s, int k) {
  s.sampleLabelChoice = k;
  // Both texts are 17 characters, so the status line keeps its length.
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

// Row order is the caption order of the setup menu, because the position is all that links them.
// Another row also needs a caption there, a larger subMenus_ and a higher item count in run().
const std::array<SetupItem, 8> kSetupItems{{
    {{"     COM PORT     ", "      Com 1       ", "      Com 2       "}, 1, 2, applyPort},
    {{"    BAUD RATE     ", "     300 Baud     ", "    1200 Baud     ", "    2400 Baud     ",
      "    4800 Baud     ", "    9600 Baud     ", "   19200 Baud     "},
     5, 6, applyBaud},
    {{"    PARITY BIT    ", "       Even       ", "        Odd       ", "       None       "}, 3, 3,
     applyParity},
    {{"    DATA BITS     ", "      7 Bits      ", "      8 Bits      "}, 2, 2, applyDataBits},
    {{"     STOP BIT     ", "       One        ", "       Two        "}, 1, 2, applyStopBits},
    {{"PRINT SAMPLE LABEL", "     Disabled     ", "     Enabled      "}, 1, 2, applySampleLabel},
    {{" Image Orientation", "    Normal Image  ", "    Invert Image  "}, 1, 2, applyOrientation},
    {{" FLASH LABEL NAME ", " Save DOS Filename", " Save Name In File", " Save 6140 Format "}, 1, 3,
     applyNaming},
}};

}  // namespace

SetupMode::SetupMode(Console& console, Settings& settings)
    : console_(console),
      settings_(settings),
      setupMenu_{{"    SETUP MENU    ", "     Com Port     ", "    Baud Rate     ", "    Parity Bit    ",
                  "    Data Bits     ", "    Stop Bits     ", "Print Sample Label", " Image Orientation",
                  " Flash Label Name "},
                 2} {
  // Copies, because the selection of a menu changes as it is used while the table is constant.
  for (std::size_t i = 0; i < kSetupItems.size(); ++i)
    subMenus_[i] = Menu{kSetupItems[i].def, kSetupItems[i].selection};
}

void SetupMode::runSubMenu(std::size_t item) {
  Menu& menu = subMenus_[item];
  runRememberedMenu(console_, menu, kSetupItems[item].itemCount, 13, 41);
  // Selection 0 means that no item was chosen: the setting stays, and choose never gets a k of 0.
  if (menu.selection != 0) kSetupItems[item].apply(settings_, menu.selection);
}

void SetupMode::run() {
  for (;;) {
    console_.setViewport(13, 24);
    console_.clearViewport();
    console_.setViewport(7, 24);
    runRememberedMenu(console_, setupMenu_, 8, 7, 25);
    // This area takes in row 25, so the clearing after the sub-menu reaches the status line too.
    // That is why it is redrawn even when nothing was chosen.
    console_.setViewport(13, 25);
    if (setupMenu_.selection == 0) {
      flushKeyboard(console_);
      console_.setViewport(7, 24);
      console_.clearViewport();
      return;
    }
    // The first caption has selection 1 and table row 0.
    runSubMenu(static_cast<std::size_t>(setupMenu_.selection - 1));
    console_.clearViewport();
    drawStatusLine(console_, settings_);
  }
}

std::string statusLineText(const Settings& settings) {
  return " [" + portSpec(settings) + "]" + settings.graphicsText + settings.namingText +
         settings.printDownloadText;
}

// Leaves the viewport on rows 24 and 25, so the caller must set its own before drawing elsewhere.
void drawStatusLine(Console& console, const Settings& settings) {
  console.setViewport(24, 25);
  console.clearViewport();
  inverseColors(console);
  console.moveCursor(25, 2);
  console.write(statusLineText(settings));
  normalColors(console);
}

}  // namespace vostra
