#include "terminal/ReceivePacing.h"

#include <algorithm>

#include "platform/SerialChannel.h"

namespace vostra {
namespace {

// Bytes that may arrive during a pause: half the queue.
constexpr double kBytesPerPause = SerialChannel::kQueueSize / 2.0;
// A first look that brings a quarter of the queue at once finds bytes coming fast.
constexpr int kBatchWithoutPause = SerialChannel::kQueueSize / 4;

}  // namespace

NextLook ReceivePacing::afterLook(int bytes, double now) {
  const double since = now - previousLook_;
  previousLook_ = now;
  if (!streaming_ && (bytes == 0 || bytes >= kBatchWithoutPause)) return {};
  if (bytes == 0) {
    // Nothing came during the pause: look again after twice as long, until the longest.
    if (pause_ * 2 > kLongestPause) {
      streaming_ = false;
      return {};
    }
    return pause(pause_ * 2);
  }
  if (!streaming_) return pause(kShortestPause);  // the rate shows over the first pause
  // Faster than half the queue in the shortest pause: look again as soon as bytes come.
  const double rate = bytes / std::max(since, 1e-4);
  const auto length = std::chrono::milliseconds(static_cast<long>(1000.0 * kBytesPerPause / rate));
  if (length < kShortestPause) {
    streaming_ = false;
    return {};
  }
  return pause(length);
}

NextLook ReceivePacing::pause(std::chrono::milliseconds length) {
  streaming_ = true;
  pause_ = std::clamp(length, kShortestPause, kLongestPause);
  return {false, pause_};
}

}  // namespace vostra
