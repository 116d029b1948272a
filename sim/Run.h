#pragma once
// One run of the simulator: builds the flash, the line, the link and the transcript from
// the options, prints the device path, and runs the printer until it stops. Returns the
// exit status; a failure to start throws.

#include "Options.h"

namespace vostra::sim {

int runSimulator(const Options& options);

}  // namespace vostra::sim
