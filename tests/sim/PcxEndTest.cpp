// Where a PCX image ends on the wire: after its 128-byte header, RLE data until lines x
// planes x bytes-per-line bytes are decoded, then the palette of a version 5, 8-bit,
// one-plane image when its marker follows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ImageEndCase.h"

namespace vostra::simtest {
namespace {

using sim::ImageByte;

// 16 x 2 pixels, 1 bit, 1 plane: 2 bytes a line, 4 bytes of data.
const std::string kMono = pcxHeader({});
// 4 x 1 pixels of 8 bits in one plane: 4 bytes of data, version as given.
std::string eightBit(std::uint8_t version, std::uint8_t planes = 1) {
  return pcxHeader({.version = version, .bitsPerPixel = 8, .xMax = 3, .yMax = 0, .planes = planes, .bytesPerLine = 4});
}
const std::string kPalette = "\x0c" + std::string(768, '\xc5');  // palette bytes are not RLE

TEST(PcxEnd, EachImageEndsAtTheByteItsHeaderAndDataSay) {
  const std::vector<ScanCase> cases = {
      {"a first byte other than 0x0A: empty, the byte is the next command", "\x02", ImageByte::EndedBefore},
      {"literal bytes, control characters among them", kMono + "\x02\x0d\x0a\x11", ImageByte::Complete},
      {"one run: a count byte, then the byte", kMono + "\xc4\x13", ImageByte::Complete},
      {"runs and literals mixed; a byte of 0xC0 or more is a run of one",
       kMono + std::string("\xc2\x00\x13\xc1\xff", 5), ImageByte::Complete},
      {"the longest run: 63 bytes",
       pcxHeader({.xMax = 503, .yMax = 0, .bytesPerLine = 63}) + std::string("\xff\x00", 2), ImageByte::Complete},
      {"a count of 0 adds nothing", kMono + "\xc0\x55" + "\x01\x02\x03\x04", ImageByte::Complete},
      {"a run past the last line ends the image with its byte", kMono + std::string("\xc8\x00", 2),
       ImageByte::Complete},
      {"the window need not start at 0: lines are Ymax - Ymin + 1",
       pcxHeader({.xMin = 10, .yMin = 5, .xMax = 17, .yMax = 7, .bytesPerLine = 1}) + "abc", ImageByte::Complete},
      {"every plane of every line", pcxHeader({.yMax = 0, .planes = 4}) + "01234567", ImageByte::Complete},
      {"version 5, 8 bits, one plane, with its palette", eightBit(5) + "wxyz" + kPalette, ImageByte::Complete},
      {"version 5, 8 bits, one plane, without palette: the next command ends it", eightBit(5) + "wxyz\x02",
       ImageByte::EndedBefore},
      {"8 bits in three planes have no palette", eightBit(5, 3) + std::string(12, 'p'), ImageByte::Complete},
      {"an older version has no palette", eightBit(3) + "wxyz", ImageByte::Complete},
      {"no RLE encoding: only silence ends it", pcxHeader({.encoding = 0}), ImageByte::Undecidable},
      {"no planes", pcxHeader({.planes = 0}), ImageByte::Undecidable},
      {"no bytes per line", pcxHeader({.bytesPerLine = 0}), ImageByte::Undecidable},
      {"Ymax below Ymin", pcxHeader({.yMin = 5, .yMax = 2}), ImageByte::Undecidable},
  };
  for (const auto& c : cases) expectScan(sim::ImageFormat::Pcx, c);
}

}  // namespace
}  // namespace vostra::simtest
