/*
 * Sorts one line into a ParsedLine by its first byte. A leading STX sends the rest to
 * parseCommand; without it, only "E" and an "sA" line with a name are more than a record. Both
 * paths share parseStore, and the naming they pass in decides whether the MEMID form can apply.
 * Nothing is kept between calls, so whether the line falls inside a label plays no part here.
 */
#include "CommandLine.h"

#include <cctype>

#include "platform/base/ControlCharacters.h"

namespace vostra::sim {
namespace {


bool isDigits(std::string_view text) {
  if (text.empty() || text.size() > 2) return false;
  // The cast matters because std::isdigit is undefined for negative values, which a plain char can
  // hold.
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// "sAMEMID 7 " and "sAMEMID 07 " store under number 07; anything else after "sA" is a name.
line::Store parseStore(std::string_view afterSa, Naming naming) {
  constexpr std::string_view memId = "MEMID ";
  if (naming == Naming::FileName && afterSa.starts_with(memId) && afterSa.ends_with(' ')) {
    // "MEMID 7 " has 8 characters, so 8 - 6 - 1 leaves "7". For a bare "MEMID " the count wraps
    // round to a huge value, substr cuts it to nothing, and isDigits then turns the empty number
    // down.
    std::string_view number = afterSa.substr(memId.size(), afterSa.size() - memId.size() - 1);
    if (isDigits(number)) {
      std::string key = number.size() == 1 ? "0" + std::string(number) : std::string(number);
      return {Naming::MemId, key, std::string(number)};
    }
  }
  return {naming, std::string(afterSa), std::string(afterSa)};
}

ParsedLine parseCommand(std::string_view body) {
  if (body == "L") return line::BeginLabel{};
  if (body == "qA") return line::Immediate{ClearModuleA{}};
  if (body == "C") return line::Immediate{CopyModuleBToA{}};
  if (body == "G") return line::Immediate{LabelSample{}};
  if (body.size() == 2 && body[0] == 'W') return line::Immediate{DirectoryRequest{body[1]}};
  if (body.starts_with("sA")) return parseStore(body.substr(2), Naming::FileName);
  if (body.size() >= 3 && body.starts_with("IA") && std::string_view("PpIi").find(body[2]) != std::string_view::npos)
    return line::Image{body[2], std::string(body.substr(3))};
  return line::OtherCommand{};
}

}  // namespace

ParsedLine parseLine(std::string_view content) {
  if (!content.empty() && content[0] == kStx) return parseCommand(content.substr(1));
  if (content == "E") return line::EndLabel{};
  if (content.starts_with("sA") && content.size() > 2) return parseStore(content.substr(2), Naming::NameInFile);
  return line::Record{};
}

}  // namespace vostra::sim
