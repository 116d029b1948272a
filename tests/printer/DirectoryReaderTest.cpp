#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/ErrorCondition.h"
#include "support/RaisedCondition.h"
#include "printer/DirectoryReader.h"
#include "support/PtyPair.h"
#include "support/ConsoleFixture.h"
#include "ui/ConsoleWaits.h"

namespace vostra {
namespace {

const std::string kRule(80, '\xC4');
const std::string kBlank(80, ' ');
const std::string kRequestL = "\x02WL\r";
const std::string kPrompt = " - More, Press any key. - ";

std::string padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }
std::string centred(const std::string& text, int spaces) {
  return padded(std::string(static_cast<std::size_t>(spaces), ' ') + text);
}

class DirectoryReaderTest : public testing::ConsoleTest {
 protected:
  // Answers the directory request with `reply` as soon as the request is on the line;
  // `then` runs at every later wait.
  void answerWith(std::string reply, std::function<void()> then = {}) {
    terminal.onWait = [this, reply, then, answered = false]() mutable {
      if (!answered && printer.hasReceived(kRequestL)) {
        printer.writeAll(reply);
        answered = true;
      } else if (answered && then) {
        then();
      }
    };
  }

  bool read(char letter = 'L') {
    start = clock.monotonicSeconds();
    bool result = readDirectory(console, channel, "COM1:9600,N,8,1,CS,DS,CD", letter);
    elapsed = clock.monotonicSeconds() - start;
    return result;
  }

  testing::PtyPair printer;
  SerialChannel channel{consoleWaits(console)};
  double start = 0, elapsed = 0;
};

TEST_F(DirectoryReaderTest, NoReplyClearsTheRegionAndSaysSoOnRow15) {
  EXPECT_FALSE(read());
  EXPECT_EQ(printer.received(), kRequestL) << "the request is the only traffic";
  EXPECT_GT(elapsed, 0.5);
  EXPECT_LE(elapsed, 0.52) << "the idle steps never sleep far past the silence limit";
  for (int row = 12; row <= 24; ++row)
    EXPECT_EQ(rowText(row), row == 15 ? centred("No Response From Printer", 28) : kBlank) << row;
  EXPECT_TRUE(channel.isOpen()) << "the channel is left for the caller";
  EXPECT_EQ(console.viewportTop(), 12);
  EXPECT_EQ(console.viewportBottom(), 24);
}

TEST_F(DirectoryReaderTest, ThreeLinesStandBetweenTheRulesAndSilenceEndsTheListing) {
  answerWith("FIRST\rSECOND\rTHIRD\r");
  EXPECT_TRUE(read());
  EXPECT_EQ(rowText(12), kRule);
  EXPECT_EQ(rowText(13), padded("FIRST"));
  EXPECT_EQ(rowText(14), padded("SECOND"));
  EXPECT_EQ(rowText(15), padded("THIRD"));
  for (int row = 16; row <= 23; ++row) EXPECT_EQ(rowText(row), kBlank) << row;
  EXPECT_EQ(rowText(24), kRule);
  EXPECT_EQ(console.viewportTop(), 13);
  EXPECT_EQ(console.viewportBottom(), 23);
  EXPECT_TRUE(channel.isOpen());
}

TEST_F(DirectoryReaderTest, SendsTheRequestForEachTypeLetter) {
  for (char letter : {'G', 'F'}) {
    channel.closeChannel();
    read(letter);
  }
  EXPECT_EQ(printer.received(), "\x02WG\r\x02WF\r");
}

TEST_F(DirectoryReaderTest, TwentyFiveLinesPauseTwiceWithThePromptScrollingAway) {
  std::string reply;
  for (int i = 1; i <= 25; ++i) reply += "LINE" + std::to_string(100 + i).substr(1) + "\r";
  std::vector<std::vector<std::string>> pauses;
  double promptSince = -1;
  answerWith(reply, [&] {
    if (terminal.keysLeft() || rowText(23) != centred(kPrompt, 27)) return;
    if (promptSince < 0) {
      promptSince = clock.monotonicSeconds();
      std::vector<std::string> rows;
      for (int row = 13; row <= 23; ++row) rows.push_back(rowText(row));
      pauses.push_back(rows);
    }
    // A pause much longer than the silence limit must not end the listing.
    if (clock.monotonicSeconds() - promptSince > 2.0) {
      terminal.type("\x1b");  // any key goes on here, Esc included
      promptSince = -1;
    }
  });
  EXPECT_TRUE(read());
  ASSERT_EQ(pauses.size(), 2u);
  for (int page = 0; page < 2; ++page) {
    for (int i = 0; i < 10; ++i)
      EXPECT_EQ(pauses[page][i], padded("LINE" + std::to_string(101 + page * 10 + i).substr(1)));
    EXPECT_EQ(pauses[page][10], centred(kPrompt, 27));
  }
  // After the second pause: lines 17-20, the second prompt, lines 21-25, the cursor row.
  const std::vector<std::string> last = {padded("LINE17"), padded("LINE18"), padded("LINE19"),
                                         padded("LINE20"), centred(kPrompt, 27), padded("LINE21"),
                                         padded("LINE22"), padded("LINE23"), padded("LINE24"),
                                         padded("LINE25"), kBlank};
  for (int row = 13; row <= 23; ++row) EXPECT_EQ(rowText(row), last[row - 13]) << row;
  EXPECT_EQ(rowText(12), kRule);
  EXPECT_EQ(rowText(24), kRule);
}

// A full printer: while the first page waits for its key (far longer than the silence
// limit), the printer answers with hundreds of lines more than the 512-byte queue holds.
// Every line is listed after the key, in order, ten to a page as ever.
TEST_F(DirectoryReaderTest, HundredsOfLinesArrivingDuringAPauseAreAllListedAfterTheKey) {
  constexpr int kLines = 300;
  std::vector<std::string> lines;
  std::string first, rest;  // the first 15 lines on the request, the rest during the pause
  for (int i = 1; i <= kLines; ++i) {
    lines.push_back("A LBL FORMAT" + std::to_string(1000 + i).substr(1) + "              0");
    (i <= 15 ? first : rest) += lines.back() + "\r";
  }
  std::vector<std::vector<std::string>> pages;  // rows 13 to 22 at each pause
  double promptSince = -1;
  answerWith(first, [&] {
    if (terminal.keysLeft() || rowText(23) != centred(kPrompt, 27)) return;
    const double now = clock.monotonicSeconds();
    if (promptSince < 0) {
      promptSince = now;
      pages.emplace_back();
      for (int row = 13; row <= 22; ++row) pages.back().push_back(rowText(row));
    }
    if (pages.size() == 1 && now - promptSince < 1.0) return;
    if (pages.size() == 1 && !rest.empty()) {
      printer.writeAll(rest);  // some 9 KB while the operator reads the first page
      rest.clear();
    }
    if (pages.size() == 1 && now - promptSince < 30.0) return;
    terminal.type(" ");
    promptSince = -1;
  });
  EXPECT_TRUE(read());
  ASSERT_EQ(pages.size(), static_cast<std::size_t>(kLines / 10 - 1));
  for (std::size_t page = 0; page < pages.size(); ++page)
    for (std::size_t i = 0; i < 10; ++i)
      EXPECT_EQ(pages[page][i], padded(lines[page * 10 + i])) << "page " << page + 1 << " line " << i + 1;
  for (int row = 13; row <= 22; ++row)
    EXPECT_EQ(rowText(row), padded(lines[static_cast<std::size_t>(kLines - 23 + row)])) << row;
  EXPECT_EQ(rowText(23), kBlank);
}

// The listing keeps the replies only while it runs: the channel it leaves open for its
// caller holds its usual 512 bytes again.
TEST_F(DirectoryReaderTest, TheChannelLeftOpenHoldsItsUsual512BytesAgain) {
  answerWith("FIRST\r");
  EXPECT_TRUE(read());
  printer.send(std::string(600, 'x'));
  EXPECT_EQ(channel.bytesWaiting(), 512);
  try {
    channel.readBytes(1);
    ADD_FAILURE() << "no overflow";
  } catch (const ErrorCondition& condition) {
    EXPECT_EQ(condition.number(), 69);
  }
}

TEST_F(DirectoryReaderTest, EscBeforeAnyLineAbortsWithoutAReply) {
  terminal.type("\x1b");
  EXPECT_FALSE(read());
  EXPECT_EQ(rowText(13), centred("READ ABORTED", 34));
  EXPECT_EQ(rowText(12), kRule);
  EXPECT_EQ(rowText(24), kRule);
  EXPECT_EQ(printer.received(), kRequestL);
}

TEST_F(DirectoryReaderTest, EscAfterLinesAbortsOnTheNextLineAndKeepsTheReply) {
  answerWith("FIRST\rSECOND\r", [&] {
    if (rowText(14) == padded("SECOND") && !terminal.keysLeft()) terminal.type("\x1b");
  });
  EXPECT_TRUE(read());
  EXPECT_LT(elapsed, 0.5) << "Esc, not the silence, ended the listing";
  EXPECT_EQ(rowText(13), padded("FIRST"));
  EXPECT_EQ(rowText(14), padded("SECOND"));
  EXPECT_EQ(rowText(15), centred("READ ABORTED", 34));
}

TEST_F(DirectoryReaderTest, OtherKeysAreConsumedAndChangeNothing) {
  terminal.type({"a", "\r", " ", FakeTerminal::extended(72), FakeTerminal::extended(59)});
  answerWith("FIRST\rSECOND\rTHIRD\r");
  EXPECT_TRUE(read());
  EXPECT_FALSE(terminal.keysLeft());
  EXPECT_EQ(rowText(13), padded("FIRST"));
  EXPECT_EQ(rowText(15), padded("THIRD"));
  EXPECT_EQ(rowText(16), kBlank);
}

TEST_F(DirectoryReaderTest, CrLfLinesShowTheLfAsALineEnd) {
  answerWith("FIRST\r\nSECOND\r");
  EXPECT_TRUE(read());
  EXPECT_EQ(rowText(13), padded("FIRST"));
  EXPECT_EQ(rowText(14), kBlank) << "the LF left by the first line starts the second";
  EXPECT_EQ(rowText(15), padded("SECOND"));
  EXPECT_EQ(rowText(16), kBlank);
}

TEST_F(DirectoryReaderTest, EscStillAbortsWhileALineWaitsForItsCr) {
  // The final LF of a CR LF reply is a line that never ends: the reader waits inside
  // the line read, and the operator's Esc gets it out.
  int waitsAfterAnswer = 0;
  answerWith("FIRST\r\nSECOND\r\n", [&] {
    if (++waitsAfterAnswer == 50) terminal.type("\x1b");
  });
  EXPECT_TRUE(read());
  EXPECT_EQ(rowText(13), padded("FIRST"));
  EXPECT_EQ(rowText(15), padded("SECOND"));
  EXPECT_EQ(rowText(16), centred("READ ABORTED", 34));
}

TEST_F(DirectoryReaderTest, AHangUpWhileWaitingForTheReplyRaisesACondition) {
  terminal.onWait = [this] {
    if (printer.hasReceived(kRequestL)) printer.hangUp();
  };
  EXPECT_EQ(conditionRaisedBy([&] { read(); }), 57);
}

}  // namespace
}  // namespace vostra
