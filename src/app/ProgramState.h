#pragma once
// The one record of program-wide values. Start-up fills it in a fixed order; a restart
// after a trapped failure returns every field to zero or empty and fills it again.

#include <array>
#include <string>

#include "app/ErrorRecovery.h"
#include "platform/Console.h"
#include "platform/HostFile.h"
#include "platform/SerialChannel.h"

namespace vostra {

// A menu's title (element 0) and up to 10 captions, each exactly 18 characters.
using MenuDef = std::array<std::string, 11>;

// A menu with the selection its caller keeps and the remembered selection.
struct Menu {
  MenuDef def;
  int selection = 0;
  int lastSelection = 0;
};

struct Settings {
  std::string portText;
  std::string baudText;
  std::string parityText;
  std::string dataBitsText;
  std::string stopBitsText;
  int sampleLabelChoice = 0;      // 1 no sample label, 2 a sample label after each download
  std::string printDownloadText;  // 17 characters
  std::string pcxTypeLetter;      // "P" or "p"
  std::string imgTypeLetter;      // "I" or "i"
  std::string graphicsText;       // 17 characters
  int namingMode = 0;             // 1 DOS file name, 2 name in file, 3 MEMID number
  std::string namingText;         // 24 characters
};

struct ProgramState {
  // Key codes of terminal mode.
  std::string altOneKey, altCKey, altLKey;
  // Control characters as one-character texts.
  std::string stx, lf, cr, esc, space;
  // Printer strings removed from label format files.
  std::string clearModuleLine, storeTrailer, endTrailer;
  std::string nameFieldChars;

  Menu mainMenu, yesNoMenu, flashMenu, listMenu, downloadMenu, setupMenu;
  Menu baudMenu, dataBitsMenu, parityMenu, stopBitsMenu, portMenu;
  Menu sampleLabelMenu, orientationMenu, namingMenu;

  Settings settings;
  std::string portSpec;
  std::string handshakeOptions;
  std::string titleLine;
  std::string statusLine;

  // Host file selection and downloads.
  std::string currentExtension;
  std::string chosenFileName;
  std::string labelFormatName;
  bool selectionCancelled = false;
  std::string imageHeader;

  // Channel 1, the printer, and channel 2, the host file. Closing the printer waits for
  // its transmitter (seconds on a slow line): the screen is painted first.
  SerialChannel printer{[] { console().present(); }};
  HostFile hostFile;
};

// The process's program state.
ProgramState& state();

// Fills every field in order with its start value.
void fillProgramState(ProgramState& s);
// PortSpec from the Settings: port + speed + "," + parity + "," + data bits + "," + stop bits.
std::string composePortSpec(const Settings& settings);
// " [" + PortSpec + "]" + graphics + naming + print-download text.
std::string statusLineText(const ProgramState& s);
// Closes channel 1 and channel 2.
void closeAllChannels();

}  // namespace vostra
