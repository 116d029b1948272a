/*
 * Queues bytes for a descriptor as one urgent string and a list of timed answers, and writes what
 * is due whenever the event loop calls writeDue.
 */
#include "Outbox.h"

#include <unistd.h>

#include <cerrno>

namespace vostra::sim {

void Outbox::urgent(std::string bytes) { urgent_ += bytes; }

void Outbox::schedule(std::string bytes, double due) {
  if (!bytes.empty()) answers_.push_back({std::move(bytes), due});
}

bool Outbox::hasDue(double now) const {
  return !urgent_.empty() || (!answers_.empty() && answers_.front().due <= now);
}

double Outbox::nextDue() const { return answers_.front().due; }

void Outbox::writeDue(int fd, double now, Transcript& transcript) {
  if (!urgent_.empty() && !writeSome(fd, urgent_, transcript)) return;
  // Only the front answer's time counts, so one queued later with an earlier due time still waits
  // its turn.
  while (urgent_.empty() && !answers_.empty() && answers_.front().due <= now) {
    if (!writeSome(fd, answers_.front().bytes, transcript)) return;
    if (answers_.front().bytes.empty()) answers_.pop_front();
  }
}

bool Outbox::writeSome(int fd, std::string& bytes, Transcript& transcript) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;  // EAGAIN: the line is full for now
    transcript.sent(std::string_view(bytes).substr(0, static_cast<std::size_t>(written)));
    // Only the bytes taken are erased, so the next call resumes in the middle of an answer, after
    // any urgent bytes queued meanwhile.
    bytes.erase(0, static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace vostra::sim
