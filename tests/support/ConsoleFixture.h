#pragma once
// A console attached to a FakeTerminal and a FakeClock for the length of a test.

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
  ConsoleTest() : terminal(&clock) { console().attach(&terminal, &clock); }
  ~ConsoleTest() override { console().attach(nullptr, nullptr); }

  // The characters of `row`, columns `first` to `last`.
  static std::string rowText(int row, int first = 1, int last = 80) {
    std::string text;
    for (int column = first; column <= last; ++column)
      text += static_cast<char>(console().screen().at(row, column).ch);
    return text;
  }
  static std::uint8_t attrAt(int row, int column) { return console().screen().at(row, column).attr; }
  static bool inverseAt(int row, int column) { return attrAt(row, column) == 0x70; }

  FakeClock clock;
  FakeTerminal terminal;
};

}  // namespace vostra::testing
