#pragma once
// The printer's answer to a directory request: one line per stored item of the kind
// asked for, module A first, then B, each sorted by name. A line is
//   <module> <kind> <name, padded to 16> <size in bytes, 7 wide>
// e.g. "A LBL SHIP1               143". The kind is LBL for label formats, FNT for fonts,
// and for graphics PCX or IMG, in lower case when the image was stored inverted.

#include <optional>
#include <string>
#include <vector>

#include "FlashStore.h"

namespace vostra::sim {

// The kind for a directory type letter L, G or F; nothing for any other letter.
std::optional<ItemKind> kindForDirectoryLetter(char letter);

std::vector<std::string> directoryLines(const FlashStore& store, ItemKind kind);

}  // namespace vostra::sim
