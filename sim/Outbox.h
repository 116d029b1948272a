#pragma once
// Bytes waiting to go back to the utility. Flow-control bytes (XOFF, XON, "v") go out
// first and at once; answers go out in order, each not before its due time. Writes never
// block: what the line does not take now waits for the next chance.

#include <deque>
#include <string>

#include "Transcript.h"

namespace vostra::sim {

class Outbox {
 public:
  void urgent(std::string bytes);
  void schedule(std::string bytes, double due);

  // True when something may be written now.
  bool hasDue(double now) const;
  // The earliest due time of a waiting answer; only meaningful when one waits.
  double nextDue() const;
  bool empty() const { return urgent_.empty() && answers_.empty(); }

  // Writes what is due to `fd` and logs what was written.
  void writeDue(int fd, double now, Transcript& transcript);

 private:
  struct Answer {
    std::string bytes;
    double due;
  };
  // Writes the front of `bytes`; returns false when the line takes no more for now.
  static bool writeSome(int fd, std::string& bytes, Transcript& transcript);

  std::string urgent_;
  std::deque<Answer> answers_;
};

}  // namespace vostra::sim
