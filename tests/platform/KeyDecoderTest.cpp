#include "platform/screen/KeyDecoder.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

namespace vostra {
namespace {

using Keys = std::vector<KeyText>;

KeyText ext(int scanCode) { return KeyText{'\0', static_cast<char>(scanCode)}; }
KeyText key(char c) { return KeyText(1, c); }

Keys drain(KeyDecoder& decoder) {
  Keys keys;
  while (auto k = decoder.next()) keys.push_back(*k);
  return keys;
}

// Feeds `bytes` in one piece (or one byte at a time), then lets the escape delay pass.
Keys decode(std::string_view bytes, bool byteByByte = false) {
  KeyDecoder decoder;
  if (byteByByte)
    for (char c : bytes) decoder.feed(std::string_view(&c, 1));
  else
    decoder.feed(bytes);
  decoder.timeout();
  EXPECT_FALSE(decoder.pending());
  return drain(decoder);
}

std::string show(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 0x21 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
      out += buffer;
    }
  }
  return out;
}

struct Case {
  std::string_view bytes;
  Keys keys;
};

// Complete inputs: each leaves the decoder with nothing pending.
const std::vector<Case>& sequenceCases() {
  static const std::vector<Case> cases = {
      // Ordinary keys are their bytes; both Backspace codes are BS; Ctrl+@ is NUL 3.
      {"a", {key('a')}}, {"Z", {key('Z')}}, {"7", {key('7')}}, {"\r", {key('\r')}},
      {"\t", {key('\t')}}, {"\x7f", {key('\b')}}, {"\b", {key('\b')}},
      {"\x03", {key('\x03')}}, {"\x13", {key('\x13')}}, {"\x11", {key('\x11')}},
      {"\x1a", {key('\x1a')}}, {std::string_view("\0", 1), {ext(3)}},
      // xterm normal and application cursor keys.
      {"\x1b[A", {ext(72)}}, {"\x1b[B", {ext(80)}}, {"\x1b[C", {ext(77)}}, {"\x1b[D", {ext(75)}},
      {"\x1b[H", {ext(71)}}, {"\x1b[F", {ext(79)}}, {"\x1bOA", {ext(72)}}, {"\x1bOB", {ext(80)}},
      {"\x1bOC", {ext(77)}}, {"\x1bOD", {ext(75)}}, {"\x1bOH", {ext(71)}}, {"\x1bOF", {ext(79)}},
      // vt220 editing keys; rxvt Home and End.
      {"\x1b[1~", {ext(71)}}, {"\x1b[2~", {ext(82)}}, {"\x1b[3~", {ext(83)}},
      {"\x1b[4~", {ext(79)}}, {"\x1b[5~", {ext(73)}}, {"\x1b[6~", {ext(81)}},
      {"\x1b[7~", {ext(71)}}, {"\x1b[8~", {ext(79)}},
      // Function keys: xterm SS3 F1-F4, vt220/rxvt, the linux console's F1-F5.
      {"\x1bOP", {ext(59)}}, {"\x1bOQ", {ext(60)}}, {"\x1bOR", {ext(61)}}, {"\x1bOS", {ext(62)}},
      {"\x1b[11~", {ext(59)}}, {"\x1b[12~", {ext(60)}}, {"\x1b[13~", {ext(61)}},
      {"\x1b[14~", {ext(62)}}, {"\x1b[15~", {ext(63)}}, {"\x1b[17~", {ext(64)}},
      {"\x1b[18~", {ext(65)}}, {"\x1b[19~", {ext(66)}}, {"\x1b[20~", {ext(67)}},
      {"\x1b[21~", {ext(68)}}, {"\x1b[23~", {ext(133)}}, {"\x1b[24~", {ext(134)}},
      {"\x1b[[A", {ext(59)}}, {"\x1b[[B", {ext(60)}}, {"\x1b[[E", {ext(63)}},
      {"\x1b[Z", {ext(15)}},
      // The application keypad stands for its printed keys.
      {"\x1bOM", {key('\r')}}, {"\x1bOp", {key('0')}}, {"\x1bOy", {key('9')}},
      {"\x1bOk", {key('+')}},
      // Alt with digits, minus and equals.
      {"\x1b" "1", {ext(120)}}, {"\x1b" "5", {ext(124)}}, {"\x1b" "9", {ext(128)}},
      {"\x1b" "0", {ext(129)}}, {"\x1b-", {ext(130)}}, {"\x1b=", {ext(131)}},
      // UTF-8 characters of the code page become its codes; others are ignored.
      {"é", {key('\x82')}}, {"Ä", {key('\x8e')}}, {"ß", {key('\xe1')}}, {"£", {key('\x9c')}},
      {"±", {key('\xf1')}}, {"½", {key('\xab')}}, {"€", {}}, {"漢", {}}, {"😀", {}},
      {"☺", {}}, {"⌂", {}},
      // Modified keys, keys without a scan code here, reports and mouse events: consumed.
      {"\x1b[1;5A", {}}, {"\x1b[1;2B", {}}, {"\x1b[1;3C", {}}, {"\x1b[3;5~", {}},
      {"\x1b[5;3~", {}}, {"\x1b[1;5P", {}}, {"\x1b[15;2~", {}}, {"\x1bO5A", {}},
      {"\x1bO2P", {}}, {"\x1b[2$", {}}, {"\x1b[2^", {}}, {"\x1b[3@", {}}, {"\x1b[a", {}},
      {"\x1bOa", {}}, {"\x1b[25~", {}}, {"\x1b[99~", {}}, {"\x1b[~", {}}, {"\x1b[E", {}},
      {"\x1b[G", {}}, {"\x1bOE", {}}, {"\x1b[2A", {}}, {"\x1b[I", {}}, {"\x1b[O", {}},
      {"\x1b[<0;10;5M", {}}, {"\x1b[M !!", {}}, {"\x1b[24;80R", {}}, {"\x1b[?1;2c", {}},
      {"\x1b[1 q", {}}, {"\x1b[[Z", {}}, {"\x1b[12345678901234567890123456789A", {}},
      {"\x1b\x7f", {}}, {"\x1b\r", {}}, {"\x1b\x03", {}}, {"\x1b.", {}}, {"\x1b\xc3\xa9", {}},
      // ESC before a whole sequence: Alt with that key (rxvt), which has no key text.
      {"\x1b\x1b[A", {}}, {"\x1b\x1bOB", {}}, {"\x1b\x1b[5~", {}},
      // Broken UTF-8: overlong forms, surrogates, beyond U+10FFFF, stray bytes.
      {"\xc0\x80", {}}, {"\xc1\xbf", {}}, {"\xe0\x80\xaf", {}}, {"\xed\xa0\x80", {}},
      {"\xf4\x90\x80\x80", {}}, {"\x80", {}}, {"\xbf\xbf", {}}, {"\xff", {}}, {"\xfe", {}},
  };
  return cases;
}

TEST(KeyDecoder, SequencesGiveTheirKeysWholeAndSplit) {
  for (const auto& c : sequenceCases()) {
    EXPECT_EQ(decode(c.bytes), c.keys) << show(c.bytes);
    EXPECT_EQ(decode(c.bytes, true), c.keys) << show(c.bytes) << " byte by byte";
    KeyDecoder decoder;
    decoder.feed(c.bytes);
    EXPECT_FALSE(decoder.pending()) << show(c.bytes) << " needs no timeout";
  }
}

TEST(KeyDecoder, NothingOfASequenceLeaksIntoTheKeysAfterIt) {
  for (const auto& c : sequenceCases()) {
    Keys expected = c.keys;
    expected.push_back(key('x'));
    EXPECT_EQ(decode(std::string(c.bytes) + "x"), expected) << show(c.bytes);
  }
}

TEST(KeyDecoder, AltWithALetterGivesItsScanCodeInEitherCase) {
  constexpr std::string_view letters = "QWERTYUIOPASDFGHJKLZXCVBNM";
  constexpr int codes[] = {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30, 31, 32,
                           33, 34, 35, 36, 37, 38, 44, 45, 46, 47, 48, 49, 50};
  for (std::size_t i = 0; i < letters.size(); ++i) {
    for (char letter : {letters[i], static_cast<char>(letters[i] - 'A' + 'a')}) {
      std::string bytes = {'\x1b', letter};
      EXPECT_EQ(decode(bytes), Keys{ext(codes[i])}) << letter;
    }
  }
}

TEST(KeyDecoder, EscapeTimeoutDecidesWhatAnUnfinishedStartMeant) {
  struct TimedCase {
    std::string_view before;  // fed, then the escape delay passes
    std::string_view after;   // fed afterwards
    Keys keys;
  };
  const TimedCase cases[] = {
      {"\x1b", "", {key('\x1b')}},
      {"\x1b", "[A", {key('\x1b'), key('['), key('A')}},
      {"\x1b\x1b", "", {key('\x1b'), key('\x1b')}},
      {"\x1b\x1b\x1b", "", {key('\x1b'), key('\x1b'), key('\x1b')}},
      {"\x1bO", "", {ext(24)}},               // Alt+O
      {"\x1b\x1bO", "", {key('\x1b'), ext(24)}},
      {"\x1b[", "", {}},                      // Alt+[ has no key text
      {"\x1b[1;5", "", {}},                   // cut short: dropped
      {"\x1b[[", "", {}},
      {"\xc3", "a", {key('a')}},              // half a character: dropped
      {"q\x1b", "", {key('q'), key('\x1b')}},
  };
  for (const auto& c : cases) {
    KeyDecoder decoder;
    decoder.feed(c.before);
    EXPECT_TRUE(decoder.pending()) << show(c.before);
    decoder.timeout();
    EXPECT_FALSE(decoder.pending());
    decoder.feed(c.after);
    EXPECT_EQ(drain(decoder), c.keys) << show(c.before) << " / " << show(c.after);
  }
}

// Bytes fed with the time they came: the escape delay is measured between arrivals,
// never against the moment the keys are asked for.
TEST(KeyDecoder, ArrivalTimesDecideWhatAnUnfinishedStartMeant) {
  using std::chrono::milliseconds;
  struct Piece {
    std::string_view bytes;
    int atMs;
  };
  struct TimedCase {
    const char* what;
    std::vector<Piece> pieces;
    Keys keys;  // asked for only after the last piece, however long after
  };
  const TimedCase cases[] = {
      {"Esc, then a letter after the delay", {{"\x1b", 0}, {"x", 500}}, {key('\x1b'), key('x')}},
      {"Esc, then Enter after the delay", {{"\x1b", 0}, {"\r", 100}}, {key('\x1b'), key('\r')}},
      {"Esc, then Down after the delay", {{"\x1b", 0}, {"\x1b[B", 40}}, {key('\x1b'), ext(80)}},
      {"Alt+X in two reads", {{"\x1b", 0}, {"x", 5}}, {ext(45)}},
      {"Down split within the delay", {{"\x1b", 0}, {"[", 10}, {"B", 25}}, {ext(80)}},
      {"Down split, the delay counted from the last piece", {{"\x1b[", 0}, {"1", 20}, {"~", 45}}, {ext(71)}},
      {"the next byte exactly at the delay", {{"\x1b", 0}, {"x", 30}}, {key('\x1b'), key('x')}},
      {"the next byte just within it", {{"\x1b", 0}, {"x", 29}}, {ext(45)}},
      {"a cut sequence dropped when the rest comes late", {{"\x1b[1;", 0}, {"5A", 200}}, {key('5'), key('A')}},
      {"ESC O after the delay is Alt+O", {{"\x1bO", 0}, {"q", 60}}, {ext(24), key('q')}},
      {"keys between the pieces keep their order", {{"a\x1b", 0}, {"b", 100}, {"\x1b", 300}, {"c", 301}},
       {key('a'), key('\x1b'), key('b'), ext(46)}},
  };
  const KeyDecoder::Instant start{};
  for (const TimedCase& c : cases) {
    KeyDecoder decoder;
    for (const Piece& piece : c.pieces) decoder.feed(piece.bytes, start + milliseconds(piece.atMs));
    // However late the program asks, what came decides, and what waits is decided on asking.
    decoder.expire(start + milliseconds(c.pieces.back().atMs + 10'000));
    EXPECT_FALSE(decoder.pending()) << c.what;
    EXPECT_EQ(drain(decoder), c.keys) << c.what;
  }
}

TEST(KeyDecoder, AWaitingStartIsDecidedOnlyOnceTheDelayHasPassedSinceItCame) {
  using std::chrono::milliseconds;
  const KeyDecoder::Instant start{};
  struct DelayCase {
    milliseconds delay;
    int quietForMs;  // seen quiet this long after the ESC
    bool decided;
  };
  const DelayCase cases[] = {{milliseconds(30), 29, false}, {milliseconds(30), 30, true}, {milliseconds(100), 99, false},
                             {milliseconds(100), 100, true}, {milliseconds(0), 0, true}};
  for (const DelayCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.delay.count() << " ms delay, quiet for " << c.quietForMs << " ms");
    KeyDecoder decoder(KeyDecoder::Encoding::utf8, c.delay);
    decoder.feed("\x1b", start);
    EXPECT_EQ(decoder.timeLeft(start + milliseconds(c.quietForMs)), c.delay - milliseconds(c.quietForMs));
    decoder.expire(start + milliseconds(c.quietForMs));
    EXPECT_EQ(decoder.pending(), !c.decided);
    EXPECT_EQ(drain(decoder), c.decided ? Keys{key('\x1b')} : Keys{});
  }
  // A longer delay keeps a slow link's pieces together.
  KeyDecoder slow(KeyDecoder::Encoding::utf8, milliseconds(500));
  slow.feed("\x1b", start);
  slow.feed("[A", start + milliseconds(400));
  EXPECT_EQ(drain(slow), Keys{ext(72)});
}

TEST(KeyDecoder, EscapeFollowedByAnotherKeyWithoutDelay) {
  const Case cases[] = {
      {"\x1b\x1b" "a", {key('\x1b'), ext(30)}},   // Esc, then Alt+A
      {"\x1b\x1b\r", {key('\x1b')}},              // Esc, then Alt+Enter (no key text)
      {"\x1bO\r", {ext(24), key('\r')}},           // Alt+O, then Enter
      {"\x1b[\r", {key('\r')}},                    // Alt+[ (none), then Enter
      {"\x1b\x1bO\r", {key('\x1b'), ext(24), key('\r')}},
      {"\x1b[1\x1b[B", {ext(80)}},                 // a sequence cut by the next one
      {"\x1b[2\r", {key('\r')}},
      {"\x1bO5\ra", {key('\r'), key('a')}},
      {"\xc3\x1b[A", {ext(72)}},                   // half a character, then Up
      {"\xc3(", {key('(')}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode(c.bytes), c.keys) << show(c.bytes);
    EXPECT_EQ(decode(c.bytes, true), c.keys) << show(c.bytes) << " byte by byte";
  }
}

TEST(KeyDecoder, KeysComeOutInTheOrderTypedAndOnlyWhenAsked) {
  KeyDecoder decoder;
  EXPECT_FALSE(decoder.hasKey());
  EXPECT_FALSE(decoder.next().has_value());
  decoder.feed("a\x1b[Ab");
  EXPECT_TRUE(decoder.hasKey());
  EXPECT_EQ(decoder.next(), key('a'));
  EXPECT_EQ(decoder.next(), ext(72));
  EXPECT_EQ(decoder.next(), key('b'));
  EXPECT_FALSE(decoder.next().has_value());
}

TEST(KeyDecoder, Latin1BytesBecomeTheirCodesWithoutUtf8) {
  KeyDecoder decoder(KeyDecoder::Encoding::latin1);
  decoder.feed("\xe9\xc4\xa4\x1b[Bz");  // é Ä ¤ (not in the page), Down, z
  EXPECT_EQ(drain(decoder), (Keys{key('\x82'), key('\x8e'), ext(80), key('z')}));
}

// Shuffled runs of the complete cases, cut at random places: exactly their keys.
TEST(KeyDecoder, RandomRunsOfSequencesSplitAnywhereGiveExactlyTheirKeys) {
  std::mt19937 random(7316);
  const auto& cases = sequenceCases();
  for (int run = 0; run < 300; ++run) {
    std::string bytes;
    Keys expected;
    for (int i = 0; i < 12; ++i) {
      const Case& c = cases[random() % cases.size()];
      bytes += c.bytes;
      expected.insert(expected.end(), c.keys.begin(), c.keys.end());
    }
    KeyDecoder decoder;
    for (std::size_t at = 0; at < bytes.size();) {
      std::size_t length = 1 + random() % 6;
      decoder.feed(std::string_view(bytes).substr(at, length));
      at += length;
    }
    EXPECT_FALSE(decoder.pending()) << show(bytes);
    EXPECT_EQ(drain(decoder), expected) << show(bytes);
  }
}

// Made-up CSI and SS3 sequences (parameter bytes, then intermediate bytes, then a final
// byte; "$" ends a sequence, as rxvt sends it): at most one extended key, and the key
// after them intact.
TEST(KeyDecoder, UnknownSequencesNeverLeakTheirBytes) {
  std::mt19937 random(25);
  for (int run = 0; run < 3000; ++run) {
    bool csi = run % 2 == 1;
    std::string bytes = csi ? "\x1b[" : "\x1bO";
    int parameters = 1 + static_cast<int>(random() % 24);
    for (int i = 0; i < parameters; ++i) bytes += static_cast<char>(0x30 + random() % 16);
    int intermediates = csi ? static_cast<int>(random() % 3) : 0;
    for (int i = 0; i < intermediates; ++i) {
      char c = static_cast<char>(0x20 + random() % 16);
      bytes += c == '$' ? ' ' : c;
    }
    bytes += static_cast<char>(0x40 + random() % 63);
    Keys keys = decode(bytes + "x", run % 3 == 0);
    ASSERT_FALSE(keys.empty()) << show(bytes);
    EXPECT_EQ(keys.back(), key('x')) << show(bytes);
    EXPECT_LE(keys.size(), 2u) << show(bytes);
    if (keys.size() == 2) {
      EXPECT_EQ(keys[0].size(), 2u) << show(bytes);
    }
  }
}

// Arbitrary bytes: no crash, the same keys however they are split, and every key is
// an ordinary character or NUL with one of the scan codes the decoder knows.
TEST(KeyDecoder, ArbitraryBytesGiveWellFormedKeysHoweverSplit) {
  const std::set<int> scanCodes = {3,  15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30, 31,
                                   32, 33, 34, 35, 36, 37, 38, 44, 45, 46, 47, 48, 49, 50,
                                   59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 71, 72, 73, 75,
                                   77, 79, 80, 81, 82, 83, 120, 121, 122, 123, 124, 125, 126,
                                   127, 128, 129, 130, 131, 133, 134};
  std::mt19937 random(1987);
  constexpr std::string_view alphabet = "\x1b[O;0123456789~ABCDHFPQRSM$^@aq\xc3\xa9\x80\xe2\x94";
  for (int run = 0; run < 2000; ++run) {
    std::string bytes;
    int length = static_cast<int>(random() % 40);
    for (int i = 0; i < length; ++i)
      bytes += random() % 4 == 0 ? static_cast<char>(random() % 256)
                                 : alphabet[random() % alphabet.size()];
    KeyDecoder whole;
    whole.feed(bytes);
    KeyDecoder split;
    for (std::size_t at = 0; at < bytes.size();) {
      std::size_t chunk = 1 + random() % 5;
      split.feed(std::string_view(bytes).substr(at, chunk));
      at += chunk;
    }
    EXPECT_EQ(whole.pending(), split.pending()) << show(bytes);
    whole.timeout();
    split.timeout();
    EXPECT_FALSE(whole.pending());
    Keys keys = drain(whole);
    EXPECT_EQ(drain(split), keys) << show(bytes);
    for (const auto& k : keys) {
      ASSERT_TRUE(k.size() == 1 || k.size() == 2) << show(bytes);
      if (k.size() == 2) {
        EXPECT_EQ(k[0], '\0') << show(bytes);
        EXPECT_TRUE(scanCodes.count(static_cast<unsigned char>(k[1]))) << show(bytes);
      } else {
        EXPECT_NE(k[0], '\0') << show(bytes);
        EXPECT_NE(k[0], '\x7f') << show(bytes) << ": DEL is always BS";
      }
    }
  }
}

}  // namespace
}  // namespace vostra
