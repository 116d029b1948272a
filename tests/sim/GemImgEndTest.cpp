// Where a GEM IMG image ends on the wire: after its header (its own length in words), the
// opcodes until every line is complete: solid runs, pattern runs, bit strings and
// scan-line runs that count the next line more than once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ImageEndCase.h"

namespace vostra::simtest {
namespace {

using sim::ImageByte;

// 16 pixels (2 bytes) a line, 2 lines, one plane, pattern length 1: 4 bytes of data.
const std::string kTwoLines = imgHeader({});

TEST(GemImgEnd, EachImageEndsAtTheByteItsHeaderAndOpcodesSay) {
  const std::vector<ScanCase> cases = {
      {"a first byte other than 0x00: empty, the byte is the next command", "\x02", ImageByte::EndedBefore},
      {"solid runs: the count in the low 7 bits, black or white", kTwoLines + "\x82\x02", ImageByte::Complete},
      {"a bit string: 0x80, its count, then that many bytes, whatever they are",
       kTwoLines + std::string("\x80\x04\x00\x80\xff\x02", 6), ImageByte::Complete},
      {"a pattern run: 0x00, the repeat, then the pattern", kTwoLines + std::string("\x00\x04\x0d", 3),
       ImageByte::Complete},
      {"a pattern of two bytes", imgHeader({.patternLength = 2}) + std::string("\x00\x02\xaa\x55", 4),
       ImageByte::Complete},
      {"a scan-line run counts the next line that many times",
       imgHeader({.lines = 3}) + std::string("\x00\x00\xff\x03\x82", 5), ImageByte::Complete},
      {"a scan-line run, then single lines",
       imgHeader({.lines = 4}) + std::string("\x00\x00\xff\x02\x82\x02\x82", 7), ImageByte::Complete},
      {"a run may cover several lines", imgHeader({.width = 8, .lines = 3}) + "\x83", ImageByte::Complete},
      {"a width that is not a multiple of 8 takes whole bytes", imgHeader({.width = 9, .lines = 1}) + "\x81\x01",
       ImageByte::Complete},
      {"every plane of a line", imgHeader({.planes = 3, .width = 8, .lines = 1}) + "\x81\x01\x81",
       ImageByte::Complete},
      {"a header longer than 8 words", imgHeader({.headerWords = 10}) + "\x84", ImageByte::Complete},
      {"a header shorter than 8 words: only silence ends it", imgHeader({.headerWords = 7}).substr(0, 4),
       ImageByte::Undecidable},
      {"no planes", imgHeader({.planes = 0}), ImageByte::Undecidable},
      {"a width of 0", imgHeader({.width = 0}), ImageByte::Undecidable},
      {"no lines", imgHeader({.lines = 0}), ImageByte::Undecidable},
      {"0x00 0x00 without 0xFF is no opcode", kTwoLines + std::string("\x00\x00\x01", 3), ImageByte::Undecidable},
  };
  for (const auto& c : cases) expectScan(sim::ImageFormat::Img, c);
}

}  // namespace
}  // namespace vostra::simtest
