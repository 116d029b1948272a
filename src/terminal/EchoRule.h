#pragma once
// Where terminal mode echoes a typed key on its echo line (row 5) and what it sends.
//
// The echo line runs from column 2 to column 79 inside its box. A printable key takes
// one column, a control character two (caret and letter), so column 79 is only ever
// used by the second half of a control character. A key that would start beyond
// column 78 blanks the line and is echoed at column 3. An extended key (NUL + scan
// code) takes no column and sends nothing, except that at column 78 it blanks the line.

#include <string>
#include <string_view>

namespace vostra {

// The echo column after a start or a clear: the next key goes to column 3.
inline constexpr int kEchoStartColumn = 2;

struct EchoStep {
  bool blankLine = false;  // write 78 spaces at row 5, column 2 first
  int column = 0;          // where `echo` is written on row 5
  std::string echo;        // "^A" for a control character, the key itself otherwise, "" when extended
  std::string send;        // the byte that goes to the printer, "" for an extended key
  int nextColumn = 0;      // echo column after this key
};

// The step for `key` (one character, or NUL + scan code) when the last character was
// echoed at `echoColumn`. Alt-1 arrives here already replaced by ESC.
EchoStep echoStep(int echoColumn, std::string_view key);

// "^" and the character 64 higher for a code below 32; the key itself otherwise.
std::string echoText(std::string_view key);

}  // namespace vostra
