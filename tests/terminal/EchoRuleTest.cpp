/*
 * Checks echoStep(), which takes the current echo column and a key and returns what to show, what
 * to send and the next column. The function's state is just that column, so the tests feed
 * nextColumn back in, as a caller must. One test compares the last step of chosen key sequences;
 * the other checks the limits over a long mix.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/EchoRule.h"

namespace vostra {
namespace {

// Extended keys are two characters, a zero and a code. The braces build the string from a
// character list; a plain literal would end at the zero.
const std::string kUp{'\0', 72};
const std::string kF1{'\0', 59};

std::vector<std::string> repeatKey(int count, const std::string& key) {
  return std::vector<std::string>(static_cast<std::size_t>(count), key);
}

// The left operand is taken by value, so appending changes only the copy.
std::vector<std::string> operator+(std::vector<std::string> keys, const std::vector<std::string>& more) {
  keys.insert(keys.end(), more.begin(), more.end());
  return keys;
}

// A row of the table: the keys are played from the start column, and the remaining fields describe
// the step of the last one.
struct Case {
  const char* name;
  std::vector<std::string> keys;
  // The last key's step.
  bool blankLine;
  // Where the echo is written, one past the current column for a key that shows something. With
  // "a" and then Ctrl-A, "a" leaves column 3, so "^A" goes to 4 and 5 and nextColumn is 5.
  int column;
  std::string echo;
  std::string send;
  int nextColumn;
};

TEST(EchoRule, KeySequencesGiveTheirEchoColumns) {
  // The line is blanked when a key finds the column at 78 or more. After 75 letters it is 77, so a
  // control key still fits at 78 and 79; after 76 letters it is 78, and even an arrow, which
  // echoes nothing, starts the line over.
  const Case cases[] = {
      {"first printable key", {"a"}, false, 3, "a", "a", 3},
      {"Ctrl-A after a", {"a", "\x01"}, false, 4, "^A", "\x01", 5},
      {"Enter sends CR alone", {"\r"}, false, 3, "^M", "\r", 4},
      {"ESC from Alt-1", {"\x1b"}, false, 3, "^[", "\x1b", 4},
      {"code 200 as itself", {"\xC8"}, false, 3, "\xC8", "\xC8", 3},
      {"code 127 as itself", {"\x7F"}, false, 3, "\x7F", "\x7F", 3},
      {"76 keys fill to column 78", repeatKey(76, "a"), false, 78, "a", "a", 78},
      {"the 77th key blanks the line", repeatKey(77, "a"), true, 3, "a", "a", 3},
      {"an arrow takes no column", {"a", kUp}, false, 2, "", "", 3},
      {"an arrow first", {kUp}, false, 1, "", "", 2},
      {"an arrow at column 78 blanks", repeatKey(76, "a") + std::vector<std::string>{kUp}, true, 1, "", "", 2},
      {"control key at 77 uses column 79", repeatKey(75, "a") + std::vector<std::string>{"\x01"}, false, 78,
       "^A", "\x01", 79},
      {"key after column 79 blanks",
       repeatKey(75, "a") + std::vector<std::string>{"\x01", "b"}, true, 3, "b", "b", 3},
      {"function key after column 79 blanks",
       repeatKey(75, "a") + std::vector<std::string>{"\x01", kF1}, true, 1, "", "", 2},
      {"control key at 78 starts over", repeatKey(76, "a") + std::vector<std::string>{"\x02"}, true, 3, "^B",
       "\x02", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int column = kEchoStartColumn;
    EchoStep step;
    for (const auto& key : c.keys) {
      // Only the final step is compared, but an error in an earlier one shows up through the
      // column it passes on.
      step = echoStep(column, key);
      column = step.nextColumn;
    }
    EXPECT_EQ(step.blankLine, c.blankLine);
    EXPECT_EQ(step.column, c.column);
    EXPECT_EQ(step.echo, c.echo);
    EXPECT_EQ(step.send, c.send);
    EXPECT_EQ(step.nextColumn, c.nextColumn);
  }
}

TEST(EchoRule, EchoColumnStaysBetweenTwoAndSeventyNine) {
  // Any mix of printable, control and extended keys keeps the column in range and never
  // writes past column 79.
  const std::vector<std::string> keys = {"a", "\x01", kUp, "\r", "z", kF1, "\x1b"};
  int column = kEchoStartColumn;
  for (int i = 0; i < 1000; ++i) {
    // The index runs through a fixed cycle of 11 steps, 0, 0, 3, 3, 6, 2, 2, 5, 1, 1, 4, which
    // uses all seven keys and keeps a failure repeatable.
    EchoStep step = echoStep(column, keys[static_cast<std::size_t>(i * 7 % 11) % keys.size()]);
    EXPECT_GE(step.column, 1);
    EXPECT_LE(step.column + static_cast<int>(step.echo.size()) - 1, 79);
    column = step.nextColumn;
    // An assertion that stops the test, since a column out of range would spoil the steps after
    // it.
    ASSERT_GE(column, 2);
    ASSERT_LE(column, 79);
  }
}

}  // namespace
}  // namespace vostra
