#pragma once
// A console of the test's own on a FakeTerminal and a FakeClock: each test starts from
// a fresh model (cells, viewport, cursor, colours, keys put back).

#include <gtest/gtest.h>

#include <string>

#include "platform/screen/Console.h"
#include "support/FakeTerminal.h"

namespace vostra::testing {

// `text` padded with spaces to a whole 80-column row.
inline std::string padded(std::string text) {
  text.resize(80, ' ');
  return text;
}

class ConsoleTest : public ::testing::Test {
 protected:
  // The characters of `row`, columns `first` to `last`.
  std::string rowText(int row, int first = 1, int last = 80) const {
    std::string text;
    for (int column = first; column <= last; ++column)
      text += static_cast<char>(console.screen().at(row, column).ch);
    return text;
  }
  std::uint8_t attrAt(int row, int column) const { return console.screen().at(row, column).attr; }
  bool inverseAt(int row, int column) const { return attrAt(row, column) == 0x70; }

  FakeClock clock;
  FakeTerminal terminal{&clock};
  Console console{terminal, clock};
};

}  // namespace vostra::testing
