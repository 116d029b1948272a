#pragma once
// Centred messages, full-width rules and the keyboard flush shared by every screen. What
// draws or reads keys takes the console it works on first.

#include <string>
#include <string_view>


namespace vostra {

class Console;

// Spaces that centre `text` on an 80-column row, then the text; halves round to even.
// A text of 82 characters or more raises illegalFunctionCall.
std::string centerText(std::string_view text);
// Writes centerText(text) at the cursor, with a line end when asked.
void showCentered(Console& console, std::string_view text, bool lineEnd);
// Discards every key typed ahead.
void flushKeyboard(Console& console);
// 80 characters 196 at the cursor, without a line end.
void drawFrameLine(Console& console);
// `count` copies of `ch`; a negative count raises illegalFunctionCall.
std::string repeated(int count, char ch);

// The two colour pairs of every screen.
void normalColors(Console& console);
void inverseColors(Console& console);

}  // namespace vostra
