/*
 * Builds printer commands as byte strings and sends nothing itself. Text pieces are concatenated
 * by joined, and framed puts STX in front and CR behind; names and numbers go in exactly as given.
 */
#include "printer/PrinterCommand.h"

#include "platform/base/ControlCharacters.h"

namespace vostra::PrinterCommand {
namespace {

// STX, then `body`, then CR: the shape of most commands.
std::string framed(std::string_view body) {
  std::string command(1, kStx);
  command += body;
  command += kCr;
  return command;
}

std::string joined(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) text += part;
  return text;
}

}  // namespace

// The view covers the parameter itself, which has no terminator, so the length 1 is needed; joined
// copies it before the function returns.
std::string directoryRequest(char typeLetter) { return framed(joined({"W", {&typeLetter, 1}})); }

std::string copyModuleBToA() { return framed("C"); }

std::string clearModuleA() { return framed("qA"); }

std::array<std::string, 3> printStoredFormat(std::string_view labelFormatName) {
  // Only the first piece gets STX; the other two bring their own CR.
  return {framed("L"), joined({"r", labelFormatName, "\r"}), "E\r"};
}

std::string storeUnderFileName(std::string_view chosenFileName) {
  return framed(joined({"sA", chosenFileName}));
}

std::string storeUnderMemId(std::string_view memIdNumber) {
  return framed(joined({"sAMEMID ", memIdNumber, " "}));
}

std::string labelSample() { return framed("G"); }

std::string imageStoreHeader(std::string_view typeLetter, std::string_view chosenFileName) {
  return framed(joined({"IA", typeLetter, chosenFileName}));
}

std::string imageSample(std::string_view chosenFileName) {
  // framed supplies the STX and the CR after E, so only the CRs in between are written here.
  return framed(joined({"L\rD11\r1Y1100000000000", chosenFileName, "\rE"}));
}

}  // namespace vostra::PrinterCommand
