#pragma once
// How the program talks to the printer and what a download does besides sending the
// file. Setup mode is the only writer; a Settings made anew holds the defaults.

#include <string>

namespace vostra {

struct Settings {
  std::string portText = "COM1:";
  std::string baudText = "9600";
  std::string parityText = "N";
  std::string dataBitsText = "8";
  std::string stopBitsText = "1";
  int sampleLabelChoice = 1;  // 1 no sample label, 2 a sample label after each download
  std::string printDownloadText = std::string(17, ' ');
  std::string pcxTypeLetter = "P";  // "P" or "p"
  std::string imgTypeLetter = "I";  // "I" or "i"
  std::string graphicsText = ", Normal Graphics";  // 17 characters
  int namingMode = 1;  // 1 DOS file name, 2 name in file, 3 MEMID number
  std::string namingText = ", Save with DOS Filename";  // 24 characters
};

// port + speed + "," + parity + "," + data bits + "," + stop bits: "COM1:9600,N,8,1".
std::string portSpec(const Settings& settings);
// The open text of the printer channel: portSpec and the handshake options.
std::string openText(const Settings& settings);

}  // namespace vostra
