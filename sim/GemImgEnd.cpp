// The end of a GEM IMG image: header, then opcodes until every line is complete.
#include <vector>

#include "ImageEnd.h"

namespace vostra::sim {
namespace {

// Word 7, the number of lines, is the last header word that feedHeader reads, so a shorter header
// cannot be followed.
constexpr std::size_t kMinimumHeaderWords = 8;

// Keeps the header and some counters but no pixel data. After the header, each opcode either
// counts its bytes at once or passes through operand stages and returns to Opcode. Unknown is
// final. Completion is not recorded in the stage, so the caller has to stop feeding after
// Complete.
class GemImgEndScanner final : public ImageEndScanner {
 public:
  ImageByte feed(std::uint8_t byte) override {
    switch (stage_) {
      case Stage::Header: return feedHeader(byte);
      case Stage::Opcode: return feedOpcode(byte);
      case Stage::AfterZero:
        if (byte == 0) {
          stage_ = Stage::RepeatMarker;
        } else {
          // With a pattern length of 2, the bytes 00 03 are followed by 2 pattern bytes and stand
          // for 6 decoded bytes.
          patternRepeats_ = byte;
          operandLeft_ = patternLength_;
          stage_ = Stage::PatternBytes;
        }
        return ImageByte::Continue;
      case Stage::RepeatMarker:
        if (byte != 0xFF) return giveUp();
        stage_ = Stage::RepeatCount;
        return ImageByte::Continue;
      case Stage::RepeatCount:
        lineRepeats_ = byte;
        stage_ = Stage::Opcode;
        return ImageByte::Continue;
      case Stage::PatternBytes:
        if (--operandLeft_ > 0) return ImageByte::Continue;
        stage_ = Stage::Opcode;
        return addBytes(static_cast<long long>(patternRepeats_) * patternLength_);
      case Stage::BitStringCount:
        operandLeft_ = byte;
        // A count of 0 has no operand bytes; entering BitStringBytes with it would take
        // operandLeft_ below zero and miss the test for 0.
        stage_ = byte == 0 ? Stage::Opcode : Stage::BitStringBytes;
        return ImageByte::Continue;
      case Stage::BitStringBytes:
        if (--operandLeft_ == 0) stage_ = Stage::Opcode;
        return addBytes(1);
      case Stage::Unknown: return ImageByte::Undecidable;
    }
    return ImageByte::Undecidable;
  }

 private:
  enum class Stage { Header, Opcode, AfterZero, RepeatMarker, RepeatCount, PatternBytes, BitStringCount,
                     BitStringBytes, Unknown };

  // Words are big-endian: 0x01 0x2C gives 300.
  unsigned word(std::size_t index) const { return (header_[2 * index] << 8) | header_[2 * index + 1]; }

  ImageByte giveUp() {
    stage_ = Stage::Unknown;
    return ImageByte::Undecidable;
  }

  ImageByte feedHeader(std::uint8_t byte) {
    // This byte is not stored, as it belongs to whatever follows the empty image.
    if (header_.empty() && byte != 0) return ImageByte::EndedBefore;
    header_.push_back(byte);
    // Word 1, the header length in words, occupies bytes 2 and 3, so nothing can be judged before
    // four bytes are in.
    if (header_.size() < 4) return ImageByte::Continue;
    std::size_t headerBytes = 2 * word(1);
    if (word(1) < kMinimumHeaderWords) return giveUp();
    if (header_.size() < headerBytes) return ImageByte::Continue;
    unsigned planes = word(2), width = word(6), lines = word(7);
    patternLength_ = static_cast<int>(word(3));
    if (planes < 1 || planes > 8 || patternLength_ < 1 || width == 0 || lines == 0) return giveUp();
    // Each plane's row is rounded up to whole bytes: a width of 300 gives 307 / 8 = 38 bytes, and
    // two planes make 76.
    bytesPerLine_ = static_cast<long long>(planes) * ((width + 7) / 8);
    linesLeft_ = lines;
    stage_ = Stage::Opcode;
    return ImageByte::Continue;
  }

  ImageByte feedOpcode(std::uint8_t byte) {
    if (byte == 0x00) {
      stage_ = Stage::AfterZero;
      return ImageByte::Continue;
    }
    if (byte == 0x80) {
      stage_ = Stage::BitStringCount;
      return ImageByte::Continue;
    }
    // 0x00 and 0x80 were handled above, so the count here is 1 to 127.
    return addBytes(byte & 0x7F);  // a solid run of that many bytes
  }

  // Counts decoded bytes into lines; a completed line counts as many lines as the
  // scan-line repeat in force for it.
  ImageByte addBytes(long long count) {
    // A run may cross line ends. With 38 bytes per line and 30 already counted, 50 more make 80:
    // two lines are completed and 4 bytes carry over. Only the first of them uses the pending
    // repeat, because it drops back to 1.
    lineBytes_ += count;
    while (lineBytes_ >= bytesPerLine_) {
      lineBytes_ -= bytesPerLine_;
      linesLeft_ -= lineRepeats_;
      lineRepeats_ = 1;
      if (linesLeft_ <= 0) return ImageByte::Complete;
    }
    return ImageByte::Continue;
  }

  Stage stage_ = Stage::Header;
  std::vector<std::uint8_t> header_;
  int patternLength_ = 1;
  long long bytesPerLine_ = 1;
  long long linesLeft_ = 0;
  long long lineBytes_ = 0;
  int lineRepeats_ = 1;
  int patternRepeats_ = 0;
  int operandLeft_ = 0;
};

}  // namespace

std::unique_ptr<ImageEndScanner> makeGemImgEndScanner() { return std::make_unique<GemImgEndScanner>(); }

}  // namespace vostra::sim
