#include "flash/DownloadProgress.h"

#include <string>

namespace vostra {
namespace {

constexpr std::uint8_t kNormal = 0x07;

}  // namespace

DownloadProgress::DownloadProgress(Console& console, std::size_t total, double lineBytesPerSecond)
    : console_(console), progress_{total, console.clock().monotonicSeconds(), lineBytesPerSecond} {
  sent(0);  // a long transfer shows from its start
}

DownloadProgress::~DownloadProgress() {
  for (std::size_t i = 0; i < covered_.size(); ++i)
    console_.putCell(kRow, kFirstColumn + static_cast<int>(i), covered_[i]);
}

void DownloadProgress::sent(std::size_t bytes) {
  progress_.sent = bytes;
  if (keptAway_ || !progress_.worthShowing()) return;  // a short transfer reads no clock
  const double now = console_.clock().monotonicSeconds();
  if (!progress_.due(now, lastShown_) || !cover()) return;
  lastShown_ = now;
  const std::string text = progress_.text(now);
  for (int i = 0; i < TransferProgress::kTextWidth; ++i)
    console_.putCell(kRow, kFirstColumn + i, {static_cast<std::uint8_t>(text[i]), kNormal});
}

// The first picture notes the cells it covers; a row that holds text keeps the
// indicator away for the whole transfer.
bool DownloadProgress::cover() {
  if (!covered_.empty()) return true;
  keptAway_ = !coversOnlyBlanks();
  if (keptAway_) return false;
  for (int i = 0; i < TransferProgress::kTextWidth; ++i)
    covered_.push_back(console_.screen().at(kRow, kFirstColumn + i));
  return true;
}

bool DownloadProgress::coversOnlyBlanks() const {
  for (int i = 0; i < TransferProgress::kTextWidth; ++i)
    if (console_.screen().at(kRow, kFirstColumn + i).ch != ' ') return false;
  return true;
}

}  // namespace vostra
