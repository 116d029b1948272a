#pragma once
// Where an image ends on the wire. The image store command carries no length, so the
// printer follows the image format itself, byte by byte:
// - PCX: the 128-byte header gives the window (lines), bytes per line and planes; the
//   RLE data is decoded until every scan line is complete. A version 5, 8-bit, one-plane
//   image may be followed by its 256-colour palette (0x0C and 768 bytes).
// - GEM IMG: the header gives its own length, the planes, the pattern length, the line
//   width and the number of lines; the opcodes (solid runs, pattern runs, bit strings,
//   scan-line repeats) are decoded until every line is complete.
// A first byte that cannot begin the format (PCX 0x0A, IMG 0x00) means the image is empty
// and that byte is the next command. A header that describes no image we can follow
// leaves the end to a pause of silence on the line.

#include <cstdint>
#include <memory>

namespace vostra::sim {

enum class ImageFormat { Pcx, Img };

enum class ImageByte {
  Continue,      // part of the image; more to come
  Complete,      // part of the image, and its last byte
  EndedBefore,   // not part of the image: the image ended before this byte
  Undecidable,   // part of the image, but only silence can tell where it ends
};

class ImageEndScanner {
 public:
  virtual ~ImageEndScanner() = default;
  virtual ImageByte feed(std::uint8_t byte) = 0;
};

std::unique_ptr<ImageEndScanner> makePcxEndScanner();
std::unique_ptr<ImageEndScanner> makeGemImgEndScanner();

inline std::unique_ptr<ImageEndScanner> makeImageEndScanner(ImageFormat format) {
  return format == ImageFormat::Pcx ? makePcxEndScanner() : makeGemImgEndScanner();
}

}  // namespace vostra::sim
