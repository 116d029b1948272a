// The receive queue's limit and marks, and the undoing of the driver's error marking.

#include "platform/line/ReceiveQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/ErrorCondition.h"
#include "platform/line/MarkedInput.h"

namespace vostra {
namespace {

int conditionOfCheck(ReceiveQueue& queue) {
  try {
    queue.checkMarks();
  } catch (const ErrorCondition& condition) {
    return condition.number();
  }
  return 0;
}

std::string drained(ReceiveQueue& queue) {
  std::string bytes;
  while (!queue.empty()) bytes += static_cast<char>(queue.take());
  return bytes;
}

TEST(ReceiveQueue, KeepsTheOldest512AndMarksTheOverflow) {
  ReceiveQueue queue;
  for (int i = 0; i < 515; ++i) queue.receive(static_cast<std::uint8_t>(i));
  EXPECT_EQ(queue.size(), 512);
  EXPECT_EQ(conditionOfCheck(queue), 69);
  EXPECT_EQ(conditionOfCheck(queue), 0);  // raising cleared the mark
  EXPECT_EQ(queue.take(), 0);
  EXPECT_EQ(queue.size(), 511);
}

// A reader that must not lose replies raises the limit for a while: the queue then keeps
// that many; lowered again, it keeps what it holds and takes nothing more until it is
// back under the limit.
TEST(ReceiveQueue, ARaisedLimitKeepsMoreAndTheOldBoundComesBackWhenLowered) {
  ReceiveQueue queue;
  queue.setCapacity(2000);
  for (int i = 0; i < 1500; ++i) queue.receive('a');
  EXPECT_EQ(queue.size(), 1500);
  EXPECT_EQ(conditionOfCheck(queue), 0);
  for (int i = 0; i < 600; ++i) queue.receive('b');
  EXPECT_EQ(queue.size(), 2000);
  EXPECT_EQ(conditionOfCheck(queue), 69);

  queue.setCapacity(ReceiveQueue::kCapacity);
  queue.receive('c');
  EXPECT_EQ(queue.size(), 2000) << "bytes already queued stay";
  EXPECT_EQ(conditionOfCheck(queue), 69);
  EXPECT_EQ(drained(queue), std::string(1500, 'a') + std::string(500, 'b'));
  for (int i = 0; i < 515; ++i) queue.receive('d');
  EXPECT_EQ(queue.size(), 512);
  EXPECT_EQ(conditionOfCheck(queue), 69);
}

TEST(ReceiveQueue, LineErrorComesFirstAndRaisingClearsBothMarks) {
  ReceiveQueue queue;
  for (int i = 0; i < 512; ++i) queue.receive('a');
  queue.receive('b', true);  // full: discarded, and it came with an error
  EXPECT_EQ(conditionOfCheck(queue), 57);
  EXPECT_EQ(conditionOfCheck(queue), 0);
  EXPECT_EQ(queue.size(), 512);
}

TEST(ReceiveQueue, AnErrorByteIsStillQueued) {
  ReceiveQueue queue;
  queue.receive('x', true);
  EXPECT_EQ(conditionOfCheck(queue), 57);
  EXPECT_EQ(drained(queue), "x");
  queue.markLineError();
  EXPECT_EQ(conditionOfCheck(queue), 57);
}

TEST(ReceiveQueue, ClearEmptiesAndForgetsTheMarks) {
  ReceiveQueue queue;
  for (int i = 0; i < 520; ++i) queue.receive('a', i == 0);
  queue.clear();
  EXPECT_TRUE(queue.empty());
  EXPECT_EQ(conditionOfCheck(queue), 0);
}

struct MarkedCase {
  std::vector<std::string> reads;  // the driver's bytes, read by read
  std::string received;
  bool lineError;
};

TEST(MarkedInput, UndoesTheDriversEscapes) {
  using namespace std::string_literals;
  const MarkedCase cases[] = {
      {{"AB"}, "AB", false},
      {{"\xff\xff"}, "\xff", false},
      {{"A\xff\xff" "B"}, "A\xff" "B", false},
      {{"\xff\xff\xff\xff"}, "\xff\xff", false},
      {{"\xff\x00x"s}, "x", true},          // framing error on x
      {{"\xff\x00\x00"s}, "\0"s, true},     // break
      {{"\xff"}, "", false},                // half an escape: nothing yet
      {{"\xff", "\xff"}, "\xff", false},    // split across two reads
      {{"\xff", "\x00"s, "Q"}, "Q", true},
      {{"\xff" "A"}, "\xff" "A", false},    // not an escape at all
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.reads));
    ReceiveQueue queue;
    MarkedInput input;
    for (const auto& read : c.reads)
      input.feed({reinterpret_cast<const std::uint8_t*>(read.data()), read.size()}, queue);
    EXPECT_EQ(conditionOfCheck(queue), c.lineError ? 57 : 0);
    EXPECT_EQ(drained(queue), c.received);
  }
}

// What the driver kept while the program was stopped is queued whole, and the bytes that
// arrive after it still find the queue's own room: 512 beyond what is still held.
TEST(ReceiveQueue, BytesHeldThroughAStopAreKeptAndLeaveTheRoomForWhatFollows) {
  ReceiveQueue queue;
  for (int i = 0; i < 100; ++i) queue.receive('a');
  queue.admitHeld(true);
  for (int i = 0; i < 3000; ++i) queue.receive('h');
  queue.admitHeld(false);
  EXPECT_EQ(queue.size(), 3100);
  EXPECT_EQ(conditionOfCheck(queue), 0);

  for (int i = 0; i < 412; ++i) queue.receive('n');  // fills the room the 100 left
  EXPECT_EQ(conditionOfCheck(queue), 0);
  queue.receive('x');
  EXPECT_EQ(conditionOfCheck(queue), 69);
  for (int i = 0; i < 100; ++i) queue.take();  // the bytes ahead of the held ones
  for (int i = 0; i < 100; ++i) queue.receive('m');
  EXPECT_EQ(conditionOfCheck(queue), 0);
  queue.receive('x');
  EXPECT_EQ(conditionOfCheck(queue), 69);

  EXPECT_EQ(drained(queue), std::string(3000, 'h') + std::string(412, 'n') + std::string(100, 'm'));
  for (int i = 0; i < 515; ++i) queue.receive('d');
  EXPECT_EQ(queue.size(), 512) << "once taken, the held bytes leave the limit as it was";
  EXPECT_EQ(conditionOfCheck(queue), 69);
}

TEST(MarkedInput, ResetForgetsAHalfReadEscape) {
  ReceiveQueue queue;
  MarkedInput input;
  const std::uint8_t first[] = {0xFF}, second[] = {0xFF};
  input.feed(first, queue);
  input.reset();
  input.feed(second, queue);
  EXPECT_TRUE(queue.empty());  // the second 0xFF starts a new escape
}

}  // namespace
}  // namespace vostra
