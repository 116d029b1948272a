#include "ui/TextField.h"

#include "platform/screen/Console.h"
#include "platform/base/ControlCharacters.h"
#include "ui/BoxDrawing.h"
#include "ui/Layout.h"

namespace vostra {
namespace {

void drawBox(int row, int column, int maxLength) {
  Console& con = console();
  int inner = maxLength + 2;
  con.moveCursor(row, column);
  con.write(boxTop(inner));
  con.moveCursor(row + 1, column);
  con.write(boxRow(kDoubleVertical, std::string(static_cast<std::size_t>(inner), ' '), kDoubleVertical));
  con.moveCursor(row + 2, column);
  con.write(boxBottom(inner));
  con.moveCursor(row + 1, column + 2);
}

void eraseBox(int row, int column, int maxLength) {
  Console& con = console();
  for (int i = 0; i < 3; ++i) {
    con.moveCursor(row + i, column);
    con.write(std::string(static_cast<std::size_t>(maxLength + 4), ' '));
  }
}

// The next key, upper-cased (a to z only; extended keys stay as they are).
KeyText nextKey() {
  KeyText key = console().waitKey();
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return key;
}

}  // namespace

std::string runTextField(std::string_view allowedChars, int maxLength) {
  Console& con = console();
  const int row = con.cursorRow();
  const int column = con.cursorColumn();
  con.setCursorVisible(true, 1, 11);
  std::string result;
  int count = 0;
  drawBox(row, column, maxLength);

  const std::string accepted = std::string(allowedChars) + kCr + kEsc;
  while (count != maxLength) {
    KeyText key = nextKey();
    if (accepted.find(key) == std::string::npos) continue;
    if (key[0] == kEsc) {
      result.clear();
      break;
    }
    if (key[0] == kCr) break;
    if (key[0] == kBs) {
      count = count > 0 ? count - 1 : 0;
      result.resize(static_cast<std::size_t>(count));
      con.moveCursor(row + 1, column + 2 + count);
      con.write("  ");
      con.moveCursor(row + 1, column + 2 + count);
      continue;
    }
    result += key;
    con.moveCursor(row + 1, column + 2 + count);
    con.write(key);
    ++count;
  }

  con.setCursorVisible(false);
  eraseBox(row, column, maxLength);
  return result;
}

}  // namespace vostra
