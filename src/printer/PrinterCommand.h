#pragma once
// The bytes of every command the program sends to the printer. Each function only
// builds the bytes; the caller sends them by the path the command needs: one `write`,
// one `writeLine` (which adds the channel's single CR), or the PacedSender.
//
// The sequences removed from label format files are the label download's own; they are
// not repeated here.

#include <array>
#include <string>
#include <string_view>

namespace vostra::PrinterCommand {

// STX "W" letter CR; letter "L" label formats, "G" graphic files, "F" optional fonts.
// Sent with `write`.
std::string directoryRequest(char typeLetter);
// STX "C" CR. Sent with `writeLine`, so the line carries 02 43 0D 0D.
std::string copyModuleBToA();
// STX "qA" CR. Sent with `writeLine`, so the line carries 02 71 41 0D 0D.
std::string clearModuleA();
// The three writes STX "L" CR; "r" name CR; "E" CR, each sent with its own `write`.
std::array<std::string, 3> printStoredFormat(std::string_view labelFormatName);
// STX "sA" file name CR. Paced.
std::string storeUnderFileName(std::string_view chosenFileName);
// STX "sAMEMID " number " " CR, the number exactly as typed. Paced.
std::string storeUnderMemId(std::string_view memIdNumber);
// STX "G" CR. Paced.
std::string labelSample();
// STX "IA" image type letter ("P"/"p" PCX, "I"/"i" IMG) file name CR. Sent with `write`.
std::string imageStoreHeader(std::string_view typeLetter, std::string_view chosenFileName);
// STX "L" CR "D11" CR "1Y1100000000000" name CR "E" CR. Paced, as one buffer.
std::string imageSample(std::string_view chosenFileName);

}  // namespace vostra::PrinterCommand
