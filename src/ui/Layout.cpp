#include "ui/Layout.h"

#include "platform/screen/Console.h"
#include <cstdint>

#include "platform/base/ErrorCondition.h"
#include "ui/BoxDrawing.h"

namespace vostra {

std::string repeated(int count, char ch) {
  if (count < 0) throw ErrorCondition(Condition::illegalFunctionCall);
  return std::string(static_cast<std::size_t>(count), ch);
}

std::string centerText(std::string_view text) {
  auto difference = static_cast<std::int16_t>(80 - static_cast<int>(text.size()));
  // Half the difference, an odd one's half rounded to the even neighbour: 3 gives 2,
  // 5 gives 2, -3 gives -2. Integer arithmetic: the utility needs nothing of libm.
  const int lower = (difference - (difference & 1)) / 2;  // rounded down, also below 0
  const int spaces = (difference & 1) && (lower & 1) ? lower + 1 : lower;
  return repeated(spaces, ' ') + std::string(text);
}

void showCentered(Console& console, std::string_view text, bool lineEnd) {
  std::string centred = centerText(text);
  if (lineEnd)
    console.writeLine(centred);
  else
    console.write(centred);
}

void flushKeyboard(Console& console) {
  while (!console.readKeyNoWait().empty()) {
  }
}

void drawFrameLine(Console& console) { console.write(std::string(80, kSingleHorizontal)); }

void normalColors(Console& console) { console.setColors(7, 0); }
void inverseColors(Console& console) { console.setColors(0, 7); }

}  // namespace vostra
