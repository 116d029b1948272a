/*
 * Reads a short text in a temporary box. The cursor's starting place is read once and later
 * positions are computed from it, because drawing and echoing move the cursor. The text and its
 * count change together; the count decides both when the field is full and where the next
 * character goes.
 */
#include "ui/TextField.h"

#include "platform/screen/Console.h"
#include "platform/base/ControlCharacters.h"
#include "ui/BoxDrawing.h"
#include "ui/Layout.h"

namespace vostra {
namespace {

void drawBox(Console& console, int row, int column, int maxLength) {
  // One blank stands on either side of the text: a maxLength of 8 gives 10 inner columns and 12 in
  // all, the width that eraseBox clears.
  int inner = maxLength + 2;
  console.moveCursor(row, column);
  console.write(boxTop(inner));
  console.moveCursor(row + 1, column);
  console.write(
      boxRow(kDoubleVertical, std::string(static_cast<std::size_t>(inner), ' '), kDoubleVertical));
  console.moveCursor(row + 2, column);
  console.write(boxBottom(inner));
  console.moveCursor(row + 1, column + 2);
}

void eraseBox(Console& console, int row, int column, int maxLength) {
  for (int i = 0; i < 3; ++i) {
    console.moveCursor(row + i, column);
    console.write(std::string(static_cast<std::size_t>(maxLength + 4), ' '));
  }
}

// The next key, upper-cased (a to z only; extended keys stay as they are).
KeyText nextKey(Console& console) {
  KeyText key = console.waitKey();
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return key;
}

}  // namespace

std::string runTextField(Console& console, std::string_view allowedChars, int maxLength) {
  const int row = console.cursorRow();
  const int column = console.cursorColumn();
  console.setCursorVisible(true, 1, 11);
  std::string result;
  int count = 0;
  drawBox(console, row, column, maxLength);

  const std::string accepted = std::string(allowedChars) + kCr + kEsc;
  while (count != maxLength) {
    KeyText key = nextKey(console);
    // The whole key is searched for, so an extended key does not pass because one of its two
    // characters is allowed.
    if (accepted.find(key) == std::string::npos) continue;
    if (key[0] == kEsc) {
      result.clear();
      break;
    }
    if (key[0] == kCr) break;
    if (key[0] == kBs) {
      // BS in an empty field stays at 0; a negative count would become a huge size in resize.
      count = count > 0 ? count - 1 : 0;
      result.resize(static_cast<std::size_t>(count));
      console.moveCursor(row + 1, column + 2 + count);
      // Writing the blanks moves the cursor on, so it is moved back to the freed place afterwards.
      console.write("  ");
      console.moveCursor(row + 1, column + 2 + count);
      continue;
    }
    result += key;
    console.moveCursor(row + 1, column + 2 + count);
    console.write(key);
    ++count;
  }

  console.setCursorVisible(false);
  eraseBox(console, row, column, maxLength);
  return result;
}

}  // namespace vostra
