#pragma once
// Runs a program without a terminal (stdin from /dev/null) and collects its standard
// output, standard error and exit status: for the command-line arguments.

#include <string>
#include <vector>

#include "Drainable.h"
#include "UtilProcess.h"

namespace vostra::e2e {

struct CapturedRun {
  ExitStatus status;
  std::string out;
  std::string err;
};

// Kills the program after `timeout` (the status then says so).
CapturedRun runCaptured(const std::string& program, const std::vector<std::string>& arguments,
                        milliseconds timeout = kDefaultTimeout);

}  // namespace vostra::e2e
