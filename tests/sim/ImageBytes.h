#pragma once
// Small PCX and GEM IMG images built byte by byte for the image-end tests, and a way to
// write bytes readably in a failure message.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace vostra::simtest {

// The fields of a PCX header that say how much data follows.
struct PcxShape {
  std::uint8_t version = 5;
  std::uint8_t encoding = 1;  // 1: RLE
  std::uint8_t bitsPerPixel = 1;
  std::uint16_t xMin = 0, yMin = 0, xMax = 15, yMax = 1;  // a window of 16 x 2 pixels
  std::uint8_t planes = 1;
  std::uint16_t bytesPerLine = 2;  // per plane
};

// The 128-byte header: manufacturer 0x0A, then the fields little-endian at their offsets.
inline std::string pcxHeader(const PcxShape& shape) {
  std::string header(128, '\0');
  auto word = [&header](std::size_t at, std::uint16_t value) {
    header[at] = static_cast<char>(value & 0xFF);
    header[at + 1] = static_cast<char>(value >> 8);
  };
  header[0] = 0x0A;
  header[1] = static_cast<char>(shape.version);
  header[2] = static_cast<char>(shape.encoding);
  header[3] = static_cast<char>(shape.bitsPerPixel);
  word(4, shape.xMin);
  word(6, shape.yMin);
  word(8, shape.xMax);
  word(10, shape.yMax);
  word(12, 300);  // resolution, not used for the end
  word(14, 300);
  header[65] = static_cast<char>(shape.planes);
  word(66, shape.bytesPerLine);
  word(68, 1);
  return header;
}

// The fields of a GEM IMG header, each one word.
struct ImgShape {
  std::uint16_t headerWords = 8;
  std::uint16_t planes = 1;
  std::uint16_t patternLength = 1;
  std::uint16_t width = 16;  // pixels: 2 bytes a line and plane
  std::uint16_t lines = 2;
};

// Version 1, the fields big-endian in their order, pixel size 85 x 85 microns, and zero
// words up to the header length when that is more than 8.
inline std::string imgHeader(const ImgShape& shape) {
  std::string header;
  auto word = [&header](std::uint16_t value) {
    header += static_cast<char>(value >> 8);
    header += static_cast<char>(value & 0xFF);
  };
  for (std::uint16_t value : {std::uint16_t{1}, shape.headerWords, shape.planes, shape.patternLength,
                              std::uint16_t{85}, std::uint16_t{85}, shape.width, shape.lines})
    word(value);
  for (int extra = 8; extra < shape.headerWords; ++extra) word(0);
  return header;
}

// Printable ASCII as it is, every other byte (and " and \) escaped.
inline std::string escaped(std::string_view bytes) {
  std::string text;
  for (unsigned char byte : bytes) {
    if (byte == '"' || byte == '\\') {
      text += '\\';
      text += static_cast<char>(byte);
    } else if (byte >= 0x20 && byte < 0x7F) {
      text += static_cast<char>(byte);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", byte);
      text += hex;
    }
  }
  return text;
}

}  // namespace vostra::simtest
