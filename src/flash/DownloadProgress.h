#pragma once
// The progress of a long download on the screen: one row of text (TransferProgress) on
// row 2, between the title and the menus, which stays blank through flash programming.
// The download's own texts keep their places: the file list in rows 12 to 21 and the
// progress line and the sender's messages scrolling in rows 22 to 24. The indicator is
// drawn only over blank cells, no more often than TransferProgress::kInterval, and when
// the object goes (the transfer ended, was abandoned or failed) the cells it covered
// are put back exactly as they were.
//
//   DownloadProgress progress(console, bytes.size(), lineBytesPerSecond(settings));
//   PacedSender::send(console, printer, bytes, [&](std::size_t sent) { progress.sent(sent); });

#include <cstddef>
#include <optional>
#include <vector>

#include "platform/screen/Console.h"
#include "printer/TransferProgress.h"

namespace vostra {

class DownloadProgress {
 public:
  static constexpr int kRow = 2;
  // The text stands centred under the title.
  static constexpr int kFirstColumn = (kScreenColumns - TransferProgress::kTextWidth) / 2 + 1;

  // A transfer of `total` bytes that begins now on a line of `lineBytesPerSecond`; one
  // worth showing shows at once.
  DownloadProgress(Console& console, std::size_t total, double lineBytesPerSecond);
  ~DownloadProgress();
  DownloadProgress(const DownloadProgress&) = delete;
  DownloadProgress& operator=(const DownloadProgress&) = delete;

  // `bytes` of the transfer have gone: the indicator is drawn when a picture is due.
  void sent(std::size_t bytes);

 private:
  bool cover();
  bool coversOnlyBlanks() const;

  Console& console_;
  TransferProgress progress_;
  std::optional<double> lastShown_;
  std::vector<Cell> covered_;  // the cells under the indicator, while it shows
  bool keptAway_ = false;      // the row held something: the indicator stays off it
};

}  // namespace vostra
