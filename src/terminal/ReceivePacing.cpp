#include "terminal/ReceivePacing.h"

#include <algorithm>

#include "platform/line/SerialChannel.h"

namespace vostra {
namespace {

// Bytes that may arrive during a pause: a quarter of the queue, so that a loop held up
// for three times the pause (a slow disk while logging, a busy machine) still keeps up.
constexpr double kBytesPerPause = SerialChannel::kQueueSize / 4.0;

}  // namespace

NextLook ReceivePacing::afterLook(int bytes, double now) {
  const double since = now - previousLook_;
  previousLook_ = now;
  if (bytes == 0) {
    // Nothing came during the pause: look again after twice as long, up to the longest;
    // nothing after a wait on the line (a key woke the loop) ends the stream at once.
    if (pause_.count() == 0 || pause_ * 2 > kLongestPause) return stop();
    return pause(pause_ * 2);
  }
  // The first bytes after a wait: the next look, when more come, shows the rate.
  if (!streaming_) {
    streaming_ = true;
    return onArrival();
  }
  const double rate = bytes / std::max(since, 1e-6);
  const double milliseconds = 1000.0 * kBytesPerPause / rate;
  // Faster than a quarter of the queue in the shortest pause: look again as soon as
  // bytes come.
  if (milliseconds < static_cast<double>(kShortestPause.count())) return onArrival();
  return pause(std::chrono::round<std::chrono::milliseconds>(std::chrono::duration<double, std::milli>(milliseconds)));
}

NextLook ReceivePacing::pause(std::chrono::milliseconds length) {
  pause_ = std::clamp(length, kShortestPause, kLongestPause);
  return {false, pause_};
}

NextLook ReceivePacing::onArrival() {
  pause_ = std::chrono::milliseconds(0);
  return {};
}

NextLook ReceivePacing::stop() {
  streaming_ = false;
  return onArrival();
}

}  // namespace vostra
