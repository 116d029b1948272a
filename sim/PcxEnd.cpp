// The end of a PCX image: header, then RLE bytes until every scan line is complete.
#include <array>

#include "ImageEnd.h"

namespace vostra::sim {
namespace {

constexpr std::uint8_t kManufacturer = 0x0A;
constexpr std::size_t kHeaderSize = 128;
constexpr std::uint8_t kPaletteMarker = 0x0C;
constexpr int kPaletteSize = 768;

// Follows an image byte by byte through its stages: 128 header bytes, run-length data, then for
// some images a marker and 768 palette bytes. The header tells how many decoded bytes to expect;
// counting them down finds the end without keeping any pixels.
class PcxEndScanner final : public ImageEndScanner {
 public:
  ImageByte feed(std::uint8_t byte) override {
    switch (stage_) {
      case Stage::Header: return feedHeader(byte);
      case Stage::Data: return feedData(byte);
      case Stage::PaletteMarker:
        // Any other byte here belongs to what follows: the image ended with its last data byte.
        if (byte != kPaletteMarker) return ImageByte::EndedBefore;
        stage_ = Stage::Palette;
        return ImageByte::Continue;
      case Stage::Palette: return --paletteLeft_ == 0 ? ImageByte::Complete : ImageByte::Continue;
      case Stage::Unknown: return ImageByte::Undecidable;
    }
    return ImageByte::Undecidable;
  }

 private:
  enum class Stage { Header, Data, PaletteMarker, Palette, Unknown };

  // Low byte first: 0x40 0x01 gives 0x0140, which is 320.
  unsigned word(std::size_t at) const { return header_[at] | (header_[at + 1] << 8); }

  ImageByte feedHeader(std::uint8_t byte) {
    if (received_ == 0 && byte != kManufacturer) return ImageByte::EndedBefore;
    header_[received_++] = byte;
    if (received_ < kHeaderSize) return ImageByte::Continue;
    unsigned bitsPerPixel = header_[3], planes = header_[65], bytesPerLine = word(66);
    unsigned xMin = word(4), yMin = word(6), xMax = word(8), yMax = word(10);
    bool valid = header_[2] == 1 && (bitsPerPixel == 1 || bitsPerPixel == 2 || bitsPerPixel == 4 || bitsPerPixel == 8) &&
                 planes >= 1 && planes <= 4 && bytesPerLine > 0 && xMax >= xMin && yMax >= yMin;
    if (!valid) {
      stage_ = Stage::Unknown;
      return ImageByte::Undecidable;
    }
    // Counts bytes after decoding, not bytes received: rows 0 to 99, one plane and 40 bytes per
    // line give 4000. The check above keeps yMax - yMin from wrapping.
    bytesLeft_ = static_cast<long long>(yMax - yMin + 1) * planes * bytesPerLine;
    hasPalette_ = header_[1] == 5 && bitsPerPixel == 8 && planes == 1;
    stage_ = Stage::Data;
    return ImageByte::Continue;
  }

  ImageByte feedData(std::uint8_t byte) {
    // Tested before the top bits, because the byte after a count is the run's value whatever its
    // bits: 0xC5 0xFF is five bytes of 0xFF, not two counts.
    if (runPending_) {
      runPending_ = false;
      bytesLeft_ -= runLength_;
    } else if ((byte & 0xC0) == 0xC0) {
      runPending_ = true;
      runLength_ = byte & 0x3F;
      return ImageByte::Continue;
    } else {
      bytesLeft_ -= 1;
    }
    // A run may take the count below zero; that also ends the data.
    if (bytesLeft_ > 0) return ImageByte::Continue;
    if (!hasPalette_) return ImageByte::Complete;
    stage_ = Stage::PaletteMarker;
    return ImageByte::Continue;
  }

  Stage stage_ = Stage::Header;
  std::array<std::uint8_t, kHeaderSize> header_{};
  std::size_t received_ = 0;
  long long bytesLeft_ = 0;
  bool runPending_ = false;
  int runLength_ = 0;
  bool hasPalette_ = false;
  int paletteLeft_ = kPaletteSize;
};

}  // namespace

std::unique_ptr<ImageEndScanner> makePcxEndScanner() { return std::make_unique<PcxEndScanner>(); }

}  // namespace vostra::sim
