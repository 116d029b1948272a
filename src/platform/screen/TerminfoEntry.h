#pragma once
// A terminal type's terminfo entry, as the painter and the terminal use it: the string
// capabilities without their padding, the flags and the numbers, copied out of the
// entry once so that nothing else holds terminfo's own state.

#include <map>
#include <string>
#include <string_view>

namespace vostra {

class TerminfoEntry {
 public:
  // The entry of `type` (by default $TERM). Exported LINES and COLUMNS do not count:
  // the size is always the terminal's own. Throws std::runtime_error when the type is
  // unset or unknown, or cannot address the cursor.
  static TerminfoEntry load(const char* type = nullptr);

  // A string capability without its padding ("$<5>"); empty when the entry lacks it.
  const std::string& string(std::string_view name) const;
  bool flag(std::string_view name) const;
  int number(std::string_view name) const;  // -1 when absent

  // Adds or replaces a string capability; empty removes it. For terminals that differ
  // from their entry (and for tests of such terminals).
  void set(std::string_view name, std::string value);

  // Whether the terminal has the eight colours the cells need.
  bool hasColours() const;
  // `format` with one or two numbers filled in (tiparm); empty when `format` is.
  static std::string formatted(const std::string& format, int first, int second = 0);

 private:
  std::map<std::string, std::string, std::less<>> strings_;
  std::map<std::string, int, std::less<>> numbers_;  // flags are 1
};

// What puts the terminal back when the program leaves it: the normal character set,
// attributes off, cursor shown in its normal shape, keypad and alternate screen off.
std::string leavingSequence(const TerminfoEntry& entry);

// What shows the cursor in its normal form: cnorm, or cvvis where the entry has no cnorm.
const std::string& normalCursor(const TerminfoEntry& entry);

}  // namespace vostra
