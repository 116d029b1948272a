#include "terminal/EchoRule.h"

namespace vostra {
namespace {

constexpr int kLastStartColumn = 78;  // a key may start at column 78 at the latest
constexpr int kRestartColumn = 3;

int firstCode(std::string_view key) { return key.empty() ? 0 : static_cast<unsigned char>(key[0]); }

}  // namespace

std::string echoText(std::string_view key) {
  int code = firstCode(key);
  if (code < 32) return std::string{'^', static_cast<char>(code + 64)};
  return std::string(key);
}

EchoStep echoStep(int echoColumn, std::string_view key) {
  EchoStep step;
  const int code = firstCode(key);
  const bool extended = code == 0;
  step.echo = echoText(key);
  step.column = echoColumn + 1;
  if (step.column > kLastStartColumn) {
    step.column = kRestartColumn;
    step.blankLine = true;
  }
  if (extended) {
    // Takes no column: the caret-notation step below brings the column back.
    step.echo.clear();
    step.column -= 2;
  } else {
    step.send = std::string(key);
  }
  step.nextColumn = code < 32 ? step.column + 1 : step.column;
  return step;
}

}  // namespace vostra
