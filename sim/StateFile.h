#pragma once
// The flash memory kept between runs (--state FILE). A text file:
//   vostra-sim flash 1
//   <module A|B> <kind L|G|F> <type letter or -> <name> <data in hex or ->
// one line per item; names are written with every byte outside '!'..'~' and '%' itself
// as %XX, so a line splits on spaces. It is written to a temporary file that is then
// renamed over the old one, so a reader never sees half of it.

#include <optional>
#include <string>

#include "FlashStore.h"

namespace vostra::sim {

// Nothing when the file does not exist; throws std::runtime_error when it cannot be read
// or is not a state file.
std::optional<FlashStore> loadState(const std::string& path);

// Throws std::runtime_error when it cannot be written.
void saveState(const std::string& path, const FlashStore& store);

}  // namespace vostra::sim
