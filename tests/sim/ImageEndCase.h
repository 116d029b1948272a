#pragma once
// One case of an image-end scanner, fed byte by byte: every byte but the last is part of
// the image with more to come, and the last is what `last` says. After an Undecidable
// byte only silence can end the image, so whatever follows stays Undecidable.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ImageBytes.h"
#include "ImageEnd.h"

namespace vostra::simtest {

struct ScanCase {
  const char* what;
  std::string bytes;
  sim::ImageByte last;
};

inline const char* nameOf(sim::ImageByte verdict) {
  switch (verdict) {
    case sim::ImageByte::Continue: return "Continue";
    case sim::ImageByte::Complete: return "Complete";
    case sim::ImageByte::EndedBefore: return "EndedBefore";
    case sim::ImageByte::Undecidable: return "Undecidable";
  }
  return "?";
}

inline void expectScan(sim::ImageFormat format, const ScanCase& c) {
  SCOPED_TRACE(c.what);
  ASSERT_FALSE(c.bytes.empty());
  auto scanner = sim::makeImageEndScanner(format);
  for (std::size_t i = 0; i < c.bytes.size(); ++i) {
    const bool last = i + 1 == c.bytes.size();
    sim::ImageByte verdict = scanner->feed(static_cast<std::uint8_t>(c.bytes[i]));
    sim::ImageByte expected = last ? c.last : sim::ImageByte::Continue;
    if (verdict != expected) {
      ADD_FAILURE() << "byte " << i << " of " << c.bytes.size() << " (\"" << escaped(c.bytes.substr(i, 1))
                    << "\") gives " << nameOf(verdict) << ", expected " << nameOf(expected);
      return;
    }
  }
  if (c.last != sim::ImageByte::Undecidable) return;
  for (char byte : std::string("\x02G\r\x0c\x00\x0a", 6))
    EXPECT_EQ(nameOf(scanner->feed(static_cast<std::uint8_t>(byte))), nameOf(sim::ImageByte::Undecidable))
        << "after the format was lost";
}

}  // namespace vostra::simtest
