#pragma once
// The condition that an action raised, for tests that expect one.

#include <optional>

#include "platform/base/ErrorCondition.h"

namespace vostra {

// The number of the condition that `action` raised; nothing when it returned normally.
template <typename Action>
std::optional<int> conditionRaisedBy(Action&& action) {
  try {
    action();
  } catch (const ErrorCondition& condition) {
    return condition.number();
  }
  return std::nullopt;
}

}  // namespace vostra
