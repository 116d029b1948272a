/*
 * Keeps one process-wide record of values and fills it with its start values. state() hands out
 * the single instance, and fillProgramState writes the control strings, menus and settings before
 * the texts derived from them. The port and status texts are stored copies: after a change to the
 * settings they stay as they were until composed again. closeAllChannels works on that same
 * instance.
 */
#include "app/ProgramState.h"

namespace vostra {
namespace {

// A def with fewer than 11 texts leaves the rest as empty strings.
Menu menu(MenuDef def, int selection) { return Menu{std::move(def), selection, 0}; }

std::string nameFieldCharacters() {
  // The underscore also ends the \x1b escape. A digit or a letter from A to F in its place would
  // be read as part of the hex number.
  std::string chars = "\x02\x08\x1b_-0123456789";
  for (char c = 'A'; c <= 'Z'; ++c) chars += c;
  return chars;
}

// Selections count from 1 because element 0 is the title. The serial sub-menus start on the values
// of defaultSettings: baud item 5 is 9600, parity item 3 is None, data bits item 2 is 8. Change
// the two together.
void fillMenus(ProgramState& s) {
  s.mainMenu = menu({"     MAIN MENU    ", " Flash Programming", "   Terminal Mode  ",
                     "    Setup Mode    "}, 1);
  s.yesNoMenu = menu({"", "       No         ", "       Yes        "}, 0);
  s.flashMenu = menu({" FLASH PROGRAMMING", " List Flash Files ", " Download to Flash",
                      "Print Sample Label", "Copy Module B to A", "  Clear Module A  "}, 1);
  s.listMenu = menu({" LIST FLASH FILES ", "   Label Formats  ", "   Graphic Files  ",
                     "  Optional Fonts  "}, 1);
  s.downloadMenu = menu({"  DOWNLOAD FILES  ", "Download Label Fmt", "Download PCX Image",
                         "Download IMG Image"}, 1);
  s.setupMenu = menu({"    SETUP MENU    ", "     Com Port     ", "    Baud Rate     ",
                      "    Parity Bit    ", "    Data Bits     ", "    Stop Bits     ",
                      "Print Sample Label", " Image Orientation", " Flash Label Name "}, 2);
  s.baudMenu = menu({"    BAUD RATE     ", "     300 Baud     ", "    1200 Baud     ",
                     "    2400 Baud     ", "    4800 Baud     ", "    9600 Baud     ",
                     "   19200 Baud     "}, 5);
  s.dataBitsMenu = menu({"    DATA BITS     ", "      7 Bits      ", "      8 Bits      "}, 2);
  s.parityMenu = menu({"    PARITY BIT    ", "       Even       ", "        Odd       ",
                       "       None       "}, 3);
  s.stopBitsMenu = menu({"     STOP BIT     ", "       One        ", "       Two        "}, 1);
  s.portMenu = menu({"     COM PORT     ", "      Com 1       ", "      Com 2       "}, 1);
  s.sampleLabelMenu = menu({"PRINT SAMPLE LABEL", "     Disabled     ", "     Enabled      "}, 1);
  s.orientationMenu = menu({" Image Orientation", "    Normal Image  ", "    Invert Image  "}, 1);
  s.namingMenu = menu({" FLASH LABEL NAME ", " Save DOS Filename", " Save Name In File",
                       " Save 6140 Format "}, 1);
}

Settings defaultSettings() {
  Settings s;
  s.portText = "COM1:";
  s.baudText = "9600";
  s.parityText = "N";
  s.dataBitsText = "8";
  s.stopBitsText = "1";
  s.sampleLabelChoice = 1;
  // Blanks of the same width as the text shown when sample labels are on, so the status line keeps
  // its length.
  s.printDownloadText = std::string(17, ' ');
  s.pcxTypeLetter = "P";
  s.imgTypeLetter = "I";
  s.graphicsText = ", Normal Graphics";
  s.namingMode = 1;
  s.namingText = ", Save with DOS Filename";
  return s;
}

}  // namespace

ProgramState& state() {
  // Constructed on the first call and kept until the process ends; the texts are empty until
  // fillProgramState runs.
  static ProgramState instance;
  return instance;
}

void fillProgramState(ProgramState& s) {
  // The braces select the initializer-list constructor, giving two characters: a zero byte and the
  // character with code 120. With parentheses it would mean zero copies of that character, an
  // empty string.
  s.altOneKey = std::string{'\0', 120};
  s.altCKey = std::string{'\0', 46};
  s.altLKey = std::string{'\0', 38};
  s.stx = "\x02";
  s.lf = "\n";
  s.cr = "\r";
  s.esc = "\x1b";
  s.space = " ";
  s.clearModuleLine = "\x02qA\r\n";
  s.storeTrailer = "sAVOSTRA\r\n";
  s.endTrailer = "E\r\n";
  s.nameFieldChars = nameFieldCharacters();
  fillMenus(s);
  s.settings = defaultSettings();
  // portSpec needs the settings, and statusLine below needs both, so these steps cannot change
  // places.
  s.portSpec = composePortSpec(s.settings);
  s.handshakeOptions = ",CS,DS,CD";
  s.titleLine = " KORVANE VOSTRA MODEL 7316 LABEL PRINTER UTILITY PROGRAM ";
  s.statusLine = statusLineText(s);
}

// The defaults give "COM1:9600,N,8,1"; the colon comes from portText, so no separator stands
// before the speed.
std::string composePortSpec(const Settings& settings) {
  return settings.portText + settings.baudText + "," + settings.parityText + "," +
         settings.dataBitsText + "," + settings.stopBitsText;
}

std::string statusLineText(const ProgramState& s) {
  return " [" + s.portSpec + "]" + s.settings.graphicsText + s.settings.namingText +
         s.settings.printDownloadText;
}

void closeAllChannels() {
  state().printer.closeChannel();
  state().hostFile.closeChannel();
}

}  // namespace vostra
