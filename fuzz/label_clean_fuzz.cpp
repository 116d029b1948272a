// Cleaning a label format file: the result is the file with at most a leading clear
// line and at most a trailing store trailer (naming modes 1 and 3) and end trailer cut
// off, in that order; nothing inside changes. Checked against the sequences' own bytes
// and plain index arithmetic, and by taking the result apart again.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "flash/LabelDownload.h"

namespace {

namespace fz = vostra::fuzz;

// The printer's sequences, byte for byte: STX "qA" CR LF, "sAVOSTRA" CR LF, "E" CR LF.
const std::string kClearModuleLine("\x02\x71\x41\x0d\x0a", 5);
const std::string kStoreTrailer("\x73\x41\x56\x4f\x53\x54\x52\x41\x0d\x0a", 10);
const std::string kEndTrailer("\x45\x0d\x0a", 3);

// [first, last) of the bytes kept: each rule looks only at what the ones before kept.
std::string expectedClean(const std::string& file, int namingMode) {
  std::size_t first = 0;
  std::size_t last = file.size();
  auto endsWith = [&](const std::string& tail) {
    return last - first >= tail.size() && file.compare(last - tail.size(), tail.size(), tail) == 0;
  };
  if (file.size() >= kClearModuleLine.size() &&
      file.compare(0, kClearModuleLine.size(), kClearModuleLine) == 0)
    first = kClearModuleLine.size();
  if ((namingMode == 1 || namingMode == 3) && endsWith(kStoreTrailer)) last -= kStoreTrailer.size();
  if (endsWith(kEndTrailer)) last -= kEndTrailer.size();
  return file.substr(first, last - first);
}

int namingModeOf(std::uint8_t byte) {
  // Mostly the three real modes; now and then one the menu never sets.
  static constexpr int kModes[] = {1, 2, 3, 1, 2, 3, 1, 2, 3, 0, 4, -1};
  return kModes[byte % (sizeof kModes / sizeof kModes[0])];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int namingMode = namingModeOf(data[0]);
  const std::string file(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string cleaned = vostra::cleanLabelFile(file, namingMode);
  auto detail = [&] { return "mode " + std::to_string(namingMode) + ": " + fz::printable(file); };

  fz::check(cleaned == expectedClean(file, namingMode), "only the three sequences are removed",
            [&] { return detail() + " -> " + fz::printable(cleaned); });

  // Put back together: the file is the clear line when it begins with one, the
  // result, and one of the removable endings.
  const std::string_view whole(file);
  const std::size_t prefix = whole.starts_with(kClearModuleLine) ? kClearModuleLine.size() : 0;
  fz::check(whole.substr(prefix).starts_with(cleaned),
            "the result is the file's own bytes, in one piece", detail);
  const std::string suffix = file.substr(prefix + cleaned.size());
  const bool storeRemoved = namingMode == 1 || namingMode == 3;
  fz::check(suffix.empty() || suffix == kEndTrailer || (storeRemoved && suffix == kStoreTrailer) ||
                (storeRemoved && suffix == kEndTrailer + kStoreTrailer),
            "what is cut from the end is the end trailer, the store trailer or both",
            [&] { return detail() + " cut " + fz::printable(suffix); });
  fz::check(suffix.starts_with(kEndTrailer) || !std::string_view(cleaned).ends_with(kEndTrailer),
            "a trailing end trailer is removed", detail);
  return 0;
}
