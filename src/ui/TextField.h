#pragma once
// The boxed one-line text field: a double-lined box of 3 rows and maxLength + 4
// columns drawn with its top left corner at the console's cursor.

#include <string>
#include <string_view>


namespace vostra {

class Console;

// Reads keys until Enter, Esc (which empties the result) or until `maxLength`
// characters have been typed. Letters a to z become capitals; keys outside
// `allowedChars` (CR and ESC are always allowed) are ignored; BS, where the set holds
// it, deletes the last character. The box is erased and the cursor hidden at the end.
std::string runTextField(Console& console, std::string_view allowedChars, int maxLength);

}  // namespace vostra
