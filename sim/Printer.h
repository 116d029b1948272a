#pragma once
// The printer's behaviour for each decoded command: stores go to module A (and to the
// state file, when there is one), "qA" clears A, "C" copies B to A, print requests are
// recorded in the transcript as PRINT lines, and a directory request yields the lines of
// its answer. Faults and pacing of the answer are the caller's business.

#include <optional>
#include <string>
#include <vector>

#include "DecodedCommand.h"
#include "FlashStore.h"
#include "Transcript.h"

namespace vostra::sim {

class Printer {
 public:
  Printer(FlashStore store, std::string statePath, Transcript& transcript);

  // The lines of the answer (without line ends) when the command asks for one.
  std::optional<std::vector<std::string>> apply(const DecodedCommand& command);

  const FlashStore& store() const { return store_; }

 private:
  void changed();
  void print(const char* kind, const std::string& name, bool found);

  FlashStore store_;
  std::string statePath_;
  Transcript& transcript_;
  std::string lastStoredFormat_;
};

}  // namespace vostra::sim
