// A trap's handler under handleTrapped: its result passes through; a condition it raises
// itself, or running out of memory, comes out untrapped; anything else passes unchanged.

#include <gtest/gtest.h>

#include <functional>
#include <new>

#include "platform/base/ErrorCondition.h"
#include "platform/base/Signals.h"

namespace vostra {
namespace {

TEST(HandleTrapped, TheHandlersResultPassesThrough) {
  EXPECT_EQ(handleTrapped([] { return 7; }), 7);
}

TEST(HandleTrapped, AFailureInsideTheHandlerIsUntrapped) {
  struct Case {
    const char* what;
    std::function<int()> handler;
    Condition expected;
  };
  const Case cases[] = {
      {"a condition", [] () -> int { throw ErrorCondition(Condition::deviceIoError); }, Condition::deviceIoError},
      {"no memory", [] () -> int { throw std::bad_alloc(); }, Condition::outOfMemory},
  };
  for (const Case& c : cases) {
    try {
      handleTrapped(c.handler);
      ADD_FAILURE() << c.what << ": nothing came out";
    } catch (const UntrappedCondition& untrapped) {
      EXPECT_EQ(untrapped.condition.condition(), c.expected) << c.what;
    }
  }
}

TEST(HandleTrapped, AnEndOfTheProgramIsNoFailure) {
  EXPECT_THROW(handleTrapped([]() -> int { throw ProgramExit{130}; }), ProgramExit);
}

}  // namespace
}  // namespace vostra
