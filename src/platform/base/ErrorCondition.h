#pragma once
// Numbered error conditions: every platform operation that fails throws one.
// The condition says what went wrong; `where` says in which function it was raised.

#include <exception>
#include <new>
#include <source_location>
#include <string>
#include <string_view>

namespace vostra {

// Each value is the condition's number, the one the fatal message shows.
enum class Condition : int {
  illegalFunctionCall = 5,
  outOfMemory = 7,
  outOfStringSpace = 14,
  deviceTimeout = 24,
  deviceFault = 25,
  badFileNameOrNumber = 52,
  fileNotFound = 53,
  badFileMode = 54,
  fileAlreadyOpen = 55,
  deviceIoError = 57,
  diskFull = 61,
  inputPastEndOfFile = 62,
  badFileName = 64,
  tooManyFiles = 67,
  deviceUnavailable = 68,
  communicationBufferOverflow = 69,
  permissionDenied = 70,
  diskNotReady = 71,
  diskMediaError = 72,
  pathFileAccessError = 75,
  pathNotFound = 76,
};

class ErrorCondition : public std::exception {
 public:
  explicit ErrorCondition(Condition condition,
                          std::source_location where = std::source_location::current());

  Condition condition() const noexcept { return condition_; }
  int number() const noexcept { return static_cast<int>(condition_); }
  const std::source_location& where() const noexcept { return where_; }
  // "Device timeout" and so on.
  const char* what() const noexcept override;
  // The function, file and line where the condition was raised, for the fatal message.
  std::string place() const;

 private:
  Condition condition_;
  std::source_location where_;
};

// The message of a condition, as the fatal path shows it.
std::string_view conditionMessage(Condition condition);

// The condition that an errno value from a file or device operation stands for.
// `fallback` is the condition for errors without a more precise meaning (fileNotFound
// when opening a file for reading, deviceIoError for reads and writes).
Condition conditionForErrno(int error, Condition fallback);

// Throws the condition for the current errno.
[[noreturn]] void raiseErrno(Condition fallback);

// A condition raised while a trap handled another one: no trap takes it, and the
// program-wide trap ends the program with its message.
struct UntrappedCondition {
  ErrorCondition condition;
};

// Runs a trap's handler. A condition that the handler raises itself (running out of
// memory included) is untrapped. The handling lasts exactly as long as the call: when
// it ends, by a result or by an exception, the trap that called it is in force again,
// with nothing to set back.
template <typename Handler>
auto handleTrapped(Handler&& handler) -> decltype(handler()) {
  try {
    return handler();
  } catch (const ErrorCondition& second) {
    throw UntrappedCondition{second};
  } catch (const std::bad_alloc&) {
    throw UntrappedCondition{ErrorCondition(Condition::outOfMemory)};
  }
}

}  // namespace vostra
