/*
 * Builds the complete answer as one string with its delay; noReply wins over a flood, and a flood
 * wins over the real lines.
 */
#include "Faults.h"

#include <cstdio>

namespace vostra::sim {

std::optional<PlannedReply> planReply(const Faults& faults, const std::vector<std::string>& lines, bool crlf) {
  if (faults.noReply) return std::nullopt;
  // The conditional yields a temporary vector in both cases, and the const reference keeps it
  // alive until the function returns.
  const std::vector<std::string>& answer = faults.floodLines > 0 ? floodLines(faults.floodLines) : lines;
  PlannedReply reply;
  for (const std::string& line : answer) reply.bytes += line + (crlf ? "\r\n" : "\r");
  reply.delaySeconds = faults.replyDelayMs / 1000.0;
  return reply;
}

std::vector<std::string> floodLines(long count) {
  std::vector<std::string> lines;
  lines.reserve(static_cast<std::size_t>(count));
  for (long i = 1; i <= count; ++i) {
    char text[64];
    std::snprintf(text, sizeof text, "FLOOD LINE %06ld OF %06ld", i, count);
    lines.emplace_back(text);
  }
  return lines;
}

}  // namespace vostra::sim
