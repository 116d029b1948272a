#pragma once
// Numbered error conditions: every platform operation that fails throws one.
// The number says what went wrong; `where` says in which function it was raised.

#include <exception>
#include <source_location>
#include <string>
#include <string_view>

namespace vostra {

class ErrorCondition : public std::exception {
 public:
  explicit ErrorCondition(int number, std::source_location where = std::source_location::current());

  int number() const noexcept { return number_; }
  const std::source_location& where() const noexcept { return where_; }
  // "Device timeout" and so on; "Unprintable error" for a number without a message.
  const char* what() const noexcept override;
  // The function, file and line where the condition was raised, for the fatal message.
  std::string place() const;

 private:
  int number_;
  std::source_location where_;
};

// The message of a condition number, as the fatal path shows it.
std::string_view conditionMessage(int number);

// The condition that an errno value from a file or device operation stands for.
// `fallback` is the number for errors without a more precise meaning (53 when opening
// a file for reading, 57 for reads and writes).
int conditionForErrno(int error, int fallback);

}  // namespace vostra
