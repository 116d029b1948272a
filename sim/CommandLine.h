#pragma once
// One line as the printer reads it (the bytes before a CR, without a leading LF), sorted
// into what it means. Commands begin with STX; the store trailer that a label file keeps
// in naming mode 2 is "sA" + name without STX; inside a label ("STX L" ... "E") the
// lines are the label's records.

#include <string>
#include <string_view>
#include <variant>

#include "DecodedCommand.h"

namespace vostra::sim {

namespace line {
struct BeginLabel {};              // STX "L"
struct EndLabel {};                // "E"
struct Store {                     // STX "sA" name, STX "sAMEMID " number " ", "sA" name
  Naming naming;
  std::string name;
  std::string asSent;
};
struct Image {                     // STX "IA" type letter name
  char typeLetter;
  std::string name;
};
struct Immediate {                 // qA, C, W x, G
  DecodedCommand command;
};
struct OtherCommand {};            // STX and anything else
struct Record {};                  // any other line
}  // namespace line

using ParsedLine =
    std::variant<line::BeginLabel, line::EndLabel, line::Store, line::Image, line::Immediate, line::OtherCommand,
                 line::Record>;

ParsedLine parseLine(std::string_view content);

}  // namespace vostra::sim
