#pragma once
// How the faults asked for on the command line shape the answer to a directory request:
// none at all (--no-reply), a late one (--reply-delay), or a flood of numbered lines in
// place of the real listing (--flood). --never-xon acts in the input buffer and
// --hangup-after on the line itself.

#include <optional>
#include <string>
#include <vector>

#include "Options.h"

namespace vostra::sim {

struct PlannedReply {
  std::string bytes;   // the lines with their line ends
  double delaySeconds = 0.0;
};

// Nothing when the answer is suppressed.
std::optional<PlannedReply> planReply(const Faults& faults, const std::vector<std::string>& lines, bool crlf);

// The lines of a flood: "FLOOD LINE 000001 OF 000500" and so on.
std::vector<std::string> floodLines(long count);

}  // namespace vostra::sim
