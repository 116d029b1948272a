/*
 * Pins the table that turns an errno into a numbered condition, and the fallback for values
 * outside it.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/base/ErrorCondition.h"

namespace vostra {
namespace {

TEST(ErrnoConditionTest, EachErrnoStandsForItsCondition) {
  struct Case {
    int error;
    int condition;
  };
  // Several values share a condition: ENOSPC, EDQUOT and EFBIG all give 61.
  constexpr Case cases[] = {
      {ENOENT, 53},    {ENOTDIR, 76},   {EACCES, 70},    {EPERM, 70},       {EROFS, 70},
      {ETXTBSY, 70},   {EBUSY, 70},     {EISDIR, 75},    {ENOSPC, 61},      {EDQUOT, 61},
      {EFBIG, 61},     {EMFILE, 67},    {ENFILE, 67},    {ENOMEDIUM, 71},   {EMEDIUMTYPE, 72},
      {EIO, 57},       {ENAMETOOLONG, 64}, {EILSEQ, 64}, {ENOMEM, 7},       {ENXIO, 68},
      {ENODEV, 68},
  };
  // No row expects the fallback passed here, so a value absent from the table cannot pass by
  // chance.
  for (const auto& c : cases) EXPECT_EQ(static_cast<int>(conditionForErrno(c.error, Condition::illegalFunctionCall)), c.condition) << "errno " << c.error;
}

TEST(ErrnoConditionTest, AnErrnoWithoutAMeaningGivesTheFallback) {
  // Two different fallbacks show that the caller's own comes back.
  EXPECT_EQ(conditionForErrno(EAGAIN, Condition::deviceIoError), Condition::deviceIoError);
  EXPECT_EQ(conditionForErrno(ECONNRESET, Condition::fileNotFound), Condition::fileNotFound);
}

}  // namespace
}  // namespace vostra
